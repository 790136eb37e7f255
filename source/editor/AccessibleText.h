#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A value that screen readers read but cannot change: whatever text a function gives when
    asked, so it is never out of date. */
class AccessibleText : public juce::AccessibilityTextValueInterface
{
public:
    explicit AccessibleText (std::function<juce::String()> textSource)
        : text (std::move (textSource))
    {
    }

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};
