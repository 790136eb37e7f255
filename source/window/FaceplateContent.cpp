#include "FaceplateContent.h"

FaceplateContent::FaceplateContent()
{
    // The faceplate decides what a press on the panel does with the keyboard focus.
    setMouseClickGrabsKeyboardFocus (false);
}

void FaceplateContent::paint (juce::Graphics& g)
{
    if (onPaint != nullptr)
        onPaint (g);
}

void FaceplateContent::mouseDown (const juce::MouseEvent& event)
{
    if (onPanelPressed != nullptr)
        onPanelPressed (event);
}

std::unique_ptr<juce::AccessibilityHandler> FaceplateContent::createAccessibilityHandler()
{
    // A surface, nothing to hear: the controls on it belong to the window.
    return createIgnoredAccessibilityHandler (*this);
}
