#pragma once

#include "Display.h"
#include "VelnFaceplate.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

/** A window as a host shows it: on the desktop, in a window of its own, so that the keyboard
    focus, the mouse and the accessibility handlers work as they do for a user. */
struct ShownFaceplate
{
    using Window = VelnFaceplate<VelnProcessor, Display>;

    ShownFaceplate()
    {
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~ShownFaceplate() { window.removeFromDesktop(); }

    juce::ComponentPeer& peer() { return *window.getPeer(); }

    /** A key pressed (and let go) as the window's own window would receive it. */
    bool press (const juce::KeyPress& key) { return peer().handleKeyPress (key); }

    /** A mouse click at a point of the window. */
    void click (juce::Point<int> at)
    {
        using Source = juce::MouseInputSource::InputSourceType;
        const auto time = juce::Time::getMillisecondCounter();
        const auto position = at.toFloat();
        peer().handleMouseEvent (Source::mouse, position, juce::ModifierKeys::leftButtonModifier,
                                 juce::MouseInputSource::defaultPressure, 0.0f, time);
        peer().handleMouseEvent (Source::mouse, position, juce::ModifierKeys(),
                                 juce::MouseInputSource::defaultPressure, 0.0f, time + 1);
    }

    /** The accessibility handler of a part of the window, which must have one. */
    static juce::AccessibilityHandler& handlerOf (juce::Component& c)
    {
        auto* handler = c.getAccessibilityHandler();
        if (handler == nullptr)
            throw std::runtime_error ("no accessibility handler");
        return *handler;
    }

    VelnProcessor processor;
    // At the standard size, whatever size the user running the tests chose for their windows.
    Window window{processor, makeFaceplateSpec(),
                  juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("veln-window-tests", ".settings", false)};
};

/** Counts the change gestures of a parameter. */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    explicit GestureCount (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureCount() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? starts : ends)++; }

    juce::AudioProcessorParameter& parameter;
    int starts = 0, ends = 0;
};

/** A parameter's value in its own units. */
inline float plainValue (VelnProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlainValue (VelnProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
