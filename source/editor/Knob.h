#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A captioned rotary control bound to a float or integer parameter. While it is turned by
    hand it reports its value through onReadout, which the faceplate sends to the display.

    From the keyboard, once Tab has brought the focus to it: the arrows move it one step,
    Page Up and Page Down a tenth of its range, Home and End to its ends, each key press one
    change gesture. Screen readers see a slider named after the parameter, reading its value
    with its unit. */
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& label,
          const juce::String& tooltip);
    ~Knob() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The value as shown under the knob: the parameter's text with its unit, except "Off". */
    juce::String valueText() const;

    /** Sends the caption, value text and normalised value to onReadout, if set. */
    void publishReadout();

    /** Acts on a key pressed while the knob has the focus; false for keys it does not use. */
    bool keyPressedOnKnob (const juce::KeyPress&);

    /** Sets the parameter to a value in its own units as one complete change gesture. */
    void setValueAsGesture (double value);

    /** The rotary control: takes the focus from the keyboard only, and speaks for the knob. */
    class Dial : public juce::Slider
    {
    public:
        explicit Dial (Knob& owner);

        bool keyPressed (const juce::KeyPress&) override;
        void focusGained (FocusChangeType) override;
        void focusLost (FocusChangeType) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        Knob& knob;
    };

    std::function<void (const juce::String& label, const juce::String& valueText, float normalised)>
        onReadout;
    juce::String label;
    juce::RangedAudioParameter* parameter = nullptr;
    Dial slider{*this};
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
