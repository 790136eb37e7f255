#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The one XML form of all saved settings, the current preset name, and the snapshot of
    normalised values behind the preset bar's modified mark. */
struct PresetState
{
    PresetState (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

    /** The state document: the parameter tree plus "stateVersion" and "preset". */
    std::unique_ptr<juce::XmlElement> createXml();

    /** Applies a state document; false (with only Attack Hold released) if it is not one of ours. */
    bool applyXml (const juce::XmlElement& xml, bool keepContinuous);

    void takeSnapshot();

    /** Sets every parameter whose value differs from the document's, snapped, to exactly that;
        the parameter `keptID` (if any) keeps its own value instead. */
    void holdStoredValues (const juce::ValueTree& document, const char* keptID);

    /** Whether bytes from outside (a session blob, a preset file) are text that the class
        library's XML parser can read: valid UTF-8. The parser steps over a multi-byte character
        without looking for the end of the text, so a character cut short reads past the end. */
    static bool isReadableText (const void* data, int numBytes);

    /** The longest text of a state document, in a session or a preset file, that is read at all:
        ours are about a kilobyte. Bounds the memory and time a load can take. */
    static constexpr int maxTextBytes = 1024 * 1024;

    /** Parses the text of a state document; null when it is not XML, or when the class library's
        parser cannot read it safely (see StateTextCheck: too deep, a DOCTYPE, a processing
        instruction inside an element). `whyNot`, if given, then says why in a few words. The
        text must be readable (above). */
    static std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text,
                                                            juce::String* whyNot = nullptr);

    /** Parses a session blob in the class library's binary XML form (see copyXmlToBinary: the
        magic number "VC2!", the text's length, the text), through the same checks as above. */
    static std::unique_ptr<juce::XmlElement> parseSessionBlob (const void* data, int sizeInBytes,
                                                               juce::String* whyNot = nullptr);

    /** Sets a parameter from a normalised value the way a host would see a user change it. */
    void setNotifyingHost (const char* parameterID, float normalisedValue);
    void releaseAttackHold() { setNotifyingHost (triggerID, 0.0f); }

    /** The preset name, read or replaced whole under `lock`. */
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);

    juce::String presetName;
    std::vector<float> snapshot;
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    const char* triggerID = "trigger";
    const char* continuousID = "continuous";

    /** The parameter tree's type, "VelnTesso". Kept here because the tree itself may only be
        read under its own lock while another thread can replace it. */
    const juce::Identifier stateType;

    /** Guards presetName and snapshot. The host may save or restore the session on a thread of
        its own while the window reads the name and loads or saves presets on the message thread.
        Held only for the few instructions that touch the two fields, never while the host is
        notified, and never taken on the audio thread. */
    mutable juce::CriticalSection lock;

    /** Held for the whole of a load (a session restore, a preset, the default settings) and of
        building a document. A restore on a host thread and a load on the message thread each set
        their values in more than one step; one at a time, neither can leave a mix of both
        documents behind, and no document saved meanwhile holds half of one. Never taken on the
        audio thread. */
    juce::CriticalSection loadLock;
};
