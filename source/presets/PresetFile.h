#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Preset files come from users and get swapped around, so they are read as untrusted input,
    and a save never leaves a half-written file in place of a good one. */
struct PresetFile
{
    /** Anything bigger is not a preset: a real one is a few kilobytes. */
    static constexpr juce::int64 maxBytes = 1024 * 1024;

    /** Parses a preset file as XML. Null when the file is missing, unreadable, larger than maxBytes,
        not text the parser can read safely (see PresetState::parseDocument) or not well-formed. The text is parsed without a file source, so a DOCTYPE naming another
        path (or a device that never ends) is never opened. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** Writes the document in the default XML text format to a temporary file beside the target,
        checks that every byte reached the disk, then swaps it in. On failure the target is left as
        it was and the temporary file is removed. */
    static bool write (const juce::XmlElement& document, const juce::File& target);
};
