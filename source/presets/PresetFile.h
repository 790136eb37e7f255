#pragma once

#include "PresetState.h"

#include <juce_core/juce_core.h>

#include <memory>

/** Preset files come from users and get swapped around, so they are read as untrusted input,
    and a save never leaves a half-written file in place of a good one. */
struct PresetFile
{
    /** Anything bigger is not a preset: a real one is a few kilobytes. */
    static constexpr juce::int64 maxBytes = PresetState::maxTextBytes;

    /** Parses a preset file as XML. Null when the file is missing, unreadable, larger than maxBytes,
        not text the parser can read safely (see PresetState::parseDocument) or not well-formed.
        The text is parsed without a file source, so a DOCTYPE naming another path (or a device
        that never ends) is never opened. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** Reads at most maxBytes + 1 bytes of the file, whatever size it claims (a device says 0 and
        never ends), so a result larger than maxBytes means the file is too large. False when the
        file cannot be opened. */
    static bool readBytes (const juce::File& file, juce::MemoryBlock& data);

    /** Parses the bytes of a preset file: UTF-8, or UTF-16 with a byte-order mark. `whyNot`, if
        given, says in a few words why there is no document. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& data,
                                                    juce::String* whyNot = nullptr);

    /** Writes the document in the default XML text format to a temporary file beside the target,
        checks that every byte reached the disk, then swaps it in. On failure the target is left as
        it was and the temporary file is removed. */
    static bool write (const juce::XmlElement& document, const juce::File& target);
};
