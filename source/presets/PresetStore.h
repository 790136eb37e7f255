#pragma once

#include "PresetState.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The file side of the preset system: the per-user preset folder, file-safe names, and reading,
    writing and deleting preset files through the processor's PresetState. Message thread only. */
class PresetStore
{
public:
    /** An empty folder path means the per-user folder; tests and tools pass their own. */
    explicit PresetStore (PresetState& presetState, const juce::String& folderPath = {});

    /** Trimmed, stripped of characters no file name may hold, at most 48 characters; may be empty. */
    static juce::String legalName (const juce::String& name);

    juce::File fileFor (const juce::String& name) const;
    bool exists (const juce::String& name) const;

    /** Preset names in natural order, ignoring case. */
    juce::StringArray listNames() const;

    /** The empty name loads the default settings. Continuous stays as it is and Attack Hold is
        released; false when the file is missing, unreadable or not one of ours. */
    bool loadPreset (const juce::String& name);

    /** Saves the current settings under a name; on failure the name and any old file stay. */
    bool writePreset (const juce::String& name);

    /** An absent file counts as deleted. Deleting the current preset keeps the sound. */
    bool deletePreset (const juce::String& name);

    /** Whether any setting except Attack Hold and Continuous moved since the last load or save. */
    bool isModified() const;

    /** The preset the left (-1) or right (+1) arrow moves to; empty for the default settings. */
    juce::String neighbour (int direction) const;

    void openFolder() const;

    PresetState& presetState;
    const juce::File folder;

    static constexpr int maxNameLength = 48;

private:
    void loadDefaults();
    bool isSkippedInComparison (const juce::AudioProcessorParameter& parameter) const;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};
