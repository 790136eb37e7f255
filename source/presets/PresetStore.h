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

    /** The name a preset is known by on disk. A file that sits in the folder under exactly this
        name is that preset, even when its name holds characters a typed name would lose (files
        copied in from elsewhere); otherwise it is the legal form of the name. */
    juce::String storedName (const juce::String& name) const;

    juce::File fileFor (const juce::String& name) const;
    bool exists (const juce::String& name) const;

    /** Preset names in natural order, ignoring case: every one of them is a file that
        loadPreset finds. */
    juce::StringArray listNames() const;

    enum class LoadResult
    {
        loaded,
        notFound,  // no preset file of that name
        unreadable // the file is there but cannot be read or is not one of ours
    };

    /** The empty name loads the default settings. Continuous stays as it is and Attack Hold is
        released; on failure nothing else changes. */
    LoadResult load (const juce::String& name);

    /** load, reduced to whether it succeeded. */
    bool loadPreset (const juce::String& name);

    /** Saves the current settings under a name (its stored name, see storedName); on failure the
        name and any old file stay. */
    bool writePreset (const juce::String& name);

    /** An absent file counts as deleted. Deleting the current preset keeps the sound. */
    bool deletePreset (const juce::String& name);

    /** Whether any setting except Attack Hold and Continuous moved since the last load or save. */
    bool isModified() const;

    /** The preset the left (-1) or right (+1) arrow moves to; empty for the default settings. */
    juce::String neighbour (int direction) const;

    /** Where the left (-1) or right (+1) arrow goes when a preset on the way does not load: every
        entry of the cycle in that direction, ending with the current one. The default settings
        are among them and always load. */
    juce::StringArray stepOrder (int direction) const;

    /** Whether presets can be written: the folder, or the nearest folder above it that exists,
        is a folder the program may write in. Creates nothing. */
    bool canWriteFolder() const;

    void openFolder() const;

    PresetState& presetState;
    const juce::File folder;

    static constexpr int maxNameLength = 48;

private:
    void loadDefaults();
    bool isSkippedInComparison (const juce::AudioProcessorParameter& parameter) const;

    JUCE_DECLARE_NON_COPYABLE (PresetStore)
};
