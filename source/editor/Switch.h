#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One latching button bound to a bool parameter; its red light shows the parameter's state.
    From the keyboard Space or Return flips it; screen readers see a toggle named after the
    parameter, reading "On" or "Off". */
class Switch : public juce::Component
{
public:
    Switch (juce::AudioProcessorValueTreeState& state, const char* paramID, const juce::String& caption,
            const juce::String& tooltip);
    ~Switch() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The button, flipped at once by Space or Return (a plain button only knows Return, and
        flips later, as a queued click), and a toggle to screen readers. */
    class LatchButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        bool keyPressed (const juce::KeyPress&) override;
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

        /** Flips the button at once, as one click: one change gesture. */
        void flip();
    };

    LatchButton button;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch)
};
