#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A captioned rotary control bound to a float or integer parameter. While it is turned by
    hand it reports its value through onReadout, which the faceplate sends to the display. */
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& label,
          const juce::String& tooltip);
    ~Knob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The value as shown under the knob: the parameter's text with its unit, except "Off". */
    juce::String valueText() const;

    /** Sends the caption, value text and normalised value to onReadout, if set. */
    void publishReadout();

    std::function<void (const juce::String& label, const juce::String& valueText, float normalised)>
        onReadout;
    juce::String label;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Slider slider;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
