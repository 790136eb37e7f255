#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One latching button bound to a bool parameter; its red light shows the parameter's state. */
class Switch : public juce::Component
{
public:
    Switch (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& caption,
            const juce::String& tooltip);
    ~Switch() override;

    void resized() override;

    juce::TextButton button;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch)
};
