#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The screen the faceplate shows in its middle: a static backdrop, rendered once and
    cached, under moving content drawn every frame. */
class VelnScreen : public juce::Component
{
public:
    ~VelnScreen() override = default;

    /** Draws what never moves; called only when the cached backdrop is rebuilt. */
    virtual void paintBackdrop (juce::Graphics&) = 0;

    /** Draws what moves; called on every paint. */
    virtual void paintPasses (juce::Graphics&) = 0;
};
