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

    /** Sets a parameter from a normalised value the way a host would see a user change it. */
    void setNotifyingHost (const char* parameterID, float normalisedValue);
    void releaseAttackHold() { setNotifyingHost (triggerID, 0.0f); }

    juce::String presetName;
    std::vector<float> snapshot;
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    const char* triggerID = "trigger";
    const char* continuousID = "continuous";
};
