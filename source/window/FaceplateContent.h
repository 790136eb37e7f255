#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The faceplate's surface: it holds every control at the designed size and is scaled as a
    whole to the window size the user chose (the editor itself keeps the host's scale). The
    faceplate draws it and answers clicks on the panel, where no control is. */
class FaceplateContent : public juce::Component
{
public:
    FaceplateContent();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    std::function<void (juce::Graphics&)> onPaint;

    /** A press on the panel itself; the event tells a right-click (a pop-up menu) apart. */
    std::function<void (const juce::MouseEvent&)> onPanelPressed;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceplateContent)
};
