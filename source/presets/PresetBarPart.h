#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One of the preset bar's four parts as the keyboard and screen readers know it: a clear
    stand-in over the part's zone that takes the focus from Tab, acts on Space or Return, and
    speaks as a button (the name box as a combo box). The bar draws it and takes its clicks. */
class PresetBarPart : public juce::Component
{
public:
    PresetBarPart (juce::AccessibilityRole role, const juce::String& title);

    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What the part does when pressed. */
    std::function<void()> onPress;

    /** The value screen readers read, if the part has one (the name box: the preset). */
    std::function<juce::String()> valueText;

private:
    const juce::AccessibilityRole role;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBarPart)
};
