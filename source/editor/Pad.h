#pragma once

#include "CachedLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The large round trigger pad. Pressing it calls onPress (true), releasing it onPress (false);
    the owner turns those into changes of the hold parameter. It glows while an attack runs
    or the hold is on, sinks while pressed, brightens under the mouse, and its mascot hops on
    the beat while an attack runs.

    The face sits in the top W × W square of the component; two caption lines lie below it,
    so the pad wants a height of at least W + 26.

    From the keyboard, once Tab has brought the focus to it, Space or Return presses it for
    as long as the key is held, exactly like the mouse. Screen readers see a button that says
    whether the hold is on; pressing it there plays a tap. */
class Pad : public juce::Component, public juce::SettableTooltipClient
{
public:
    Pad();
    ~Pad() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Presses the pad for a tap as long as a quick click (tapTicks display ticks), so the
        engine sees it whatever the host's block size. Does nothing while the pad is held. */
    void tap();

    /** Counts down a tap, once per display tick; releases the pad when it has run out. */
    void tickTap();

    /** Display ticks a tap lasts: about 130 ms, like a quick click. */
    static constexpr int tapTicks = 8;

    /** Paints the pad as it looks with or without the mouse over it. */
    void paintWithHover (juce::Graphics&, bool mouseOver);

    /** Advances the glow and the beat hop from the engine's published state, once per
        display tick: while an attack runs the beat phase follows the tempo (held to the range
        the engine follows) from the time of the previous tick; a held pad glows without hopping.
        Repaints and returns true when the glow or the hop changed. */
    bool updateBeat (bool attackActive, bool holdOn, double tempo, double nowMs);

    /** The text screen readers read as the pad's value: whether the hold is on. */
    juce::String holdText() const { return holdIsOn ? "On" : "Off"; }

    /** Pixels the mascot is lifted at a beat phase: a parabola peaking at 8 in mid-beat. */
    static int hopForPhase (double phase);

    /** Key of a visual state, one bit each for lit, pressed and mouse over. */
    static int layerKeyFor (bool pressed, bool lit, bool mouseOver);

    std::function<void (bool)> onPress;

    juce::Image mascot;
    juce::Image mascotScaled;
    float mascotAspect = 1.0f;

    CachedLayer faceLayer;
    CachedLayer glossLayer; // keyed by the integer size of the face disc's box
    int layerKey = -1;

    double beatPhase = 0.0;
    double lastTick = 0.0;
    int hop = 0;
    bool lit = false;
    bool pressed = false;
    bool holdIsOn = false; // the hold parameter, as the last display tick saw it

private:
    void press();
    void release();

    int keyHolding = 0; // key code of the key holding the pad down, 0 when none
    int tapTicksLeft = 0;

    void renderFace (int width, int height, float scale, bool mouseOver);
    void renderGloss (juce::Rectangle<int> box, float scale);
    void paintMascot (juce::Graphics&, float scale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Pad)
};
