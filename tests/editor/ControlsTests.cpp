/*
 * Checks the editor's three parameter controls (a row or grid of choice buttons, a rotary knob and
 * a latching switch) against the parameters of a real VelnProcessor. Layout cases compare exact
 * pixel rectangles, and one table calls the static layout function without building a control. The
 * binding cases drive both directions: a control is operated and the parameter read, or the
 * parameter is set through setPlain and the control read. Each test builds its processor first,
 * because the controls keep working on its parameters and must be destroyed before it.
 */
#include "ChoiceButtons.h"
#include "Knob.h"
#include "Switch.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Bounds = juce::Rectangle<int>;

// Takes the value in the parameter's own units and normalises it, since setValueNotifyingHost
// expects 0 to 1. It opens no gesture itself, so it stands for host automation. The tests read the
// control right after this returns, so a control that followed only later would fail them.
void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    auto* p = state.getParameter (id);
    // An unknown id would make p null here, so ids must match the processor's layout exactly.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Counts only the beginnings of gestures. One complete begin and end pair therefore adds one, and
// value changes add nothing.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { starts += starting ? 1 : 0; }
    int starts = 0;
};
} // namespace

TEST (ChoiceButtonsLayout, AttackGroupIsTwoByTwoWithEvenShares)
{
    VelnProcessor processor;
    ChoiceButtons attack (*processor.parameters.getParameter ("attack"),
                          {"BLADE", "SHURIKEN", "WHIRLWIND", "GRAZE"}, 2);
    for (auto w : attack.getColumnWidths())
        ASSERT_LT (w, 146.5f); // captions narrower than the share, whatever font stands in

    attack.setSize (298, 69);
    // Rows of (69 - 10 + 5) / 2 = 32 at y 0 and 37; columns of 146.5 at x 0 and 151.5 -> 152.
    const Bounds expected[] = {{0, 0, 146, 32}, {152, 0, 146, 32}, {0, 37, 146, 32}, {152, 37, 146, 32}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (attack.buttons[i]->getBounds(), expected[i]) << i;
}

TEST (ChoiceButtonsLayout, ColumnSharingTable)
{
    // The ideal list has one width per column while count is the number of buttons, so count may
    // be larger and the rest wrap into further rows.
    struct Case
    {
        std::vector<float> ideal;
        int count, width, height;
        std::vector<Bounds> expected;
    };

    // Widths come from rounded edges, not from rounding the width itself. In the first case (298 -
    // 5 × 5) / 6 = 45.5: the second column runs from 50.5 to 96, giving x 50 and width 46, while
    // the third runs from 101 to 146.5, giving width 45.
    const Case cases[] = {
        // Six narrow captions in 298: each column 45.5, edges rounded half to even.
        {{40, 40, 40, 40, 40, 40},
         6,
         298,
         32,
         {{0, 0, 46, 32},
          {50, 0, 46, 32},
          {101, 0, 45, 32},
          {152, 0, 45, 32},
          {202, 0, 46, 32},
          {252, 0, 46, 32}}},
        // One wide caption keeps its width; the others split the rest: (293 - 150) / 2 = 71.5.
        // Edges at 71.5 | 76.5, 226.5 | 231.5, 303 round half to even.
        {{50, 150, 40}, 3, 303, 32, {{0, 0, 72, 32}, {76, 0, 150, 32}, {232, 0, 71, 32}}},
        // Fixing one column can push another over the new share: 60 > (190 - 100) / 2 = 45.
        {{100, 60, 20}, 3, 200, 30, {{0, 0, 100, 30}, {105, 0, 60, 30}, {170, 0, 30, 30}}},
        // Too narrow for everything: all columns keep their ideal widths and run over.
        {{80, 80}, 2, 100, 20, {{0, 0, 80, 20}, {85, 0, 80, 20}}},
        // An incomplete last row, 3 columns and 5 buttons in 2 rows of (70 - 10 + 5) / 2 = 32.
        {{10, 10, 10},
         5,
         100,
         70,
         {{0, 0, 30, 32}, {35, 0, 30, 32}, {70, 0, 30, 32}, {0, 37, 30, 32}, {35, 37, 30, 32}}},
    };

    for (const auto& c : cases)
    {
        const auto bounds = ChoiceButtons::layoutButtons (c.ideal, c.count, c.width, c.height);
        // Has to be fatal: the loop below indexes both lists by the size of the first.
        ASSERT_EQ (bounds.size(), c.expected.size());
        for (size_t i = 0; i < bounds.size(); ++i)
            EXPECT_EQ (bounds[i], c.expected[i]) << "width " << c.width << ", button " << i;
    }
}

TEST (ChoiceButtons, FollowTheParameterAndSetItInOneGesture)
{
    VelnProcessor processor;
    auto& rate = *processor.parameters.getParameter ("rate");
    ChoiceButtons buttons (rate, {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}, 6);
    GestureCounter gestures;
    rate.addListener (&gestures);

    auto onIndex = [&]
    {
        int on = -1, count = 0;
        for (int i = 0; i < buttons.buttons.size(); ++i)
            if (buttons.buttons[i]->getToggleState())
                on = i, ++count;
        return count == 1 ? on : -count;
    };

    EXPECT_EQ (onIndex(), 2); // the default "1/8T"

    // Calls the handler directly, without the button's own click handling, so the lit button can
    // only have changed through the handler and the parameter.
    buttons.buttons[4]->onClick();
    EXPECT_EQ (rate.getCurrentValueAsText(), "1/16T");
    EXPECT_EQ (onIndex(), 4);
    EXPECT_EQ (gestures.starts, 1);

    buttons.buttons[4]->onClick(); // already on: nothing changes, no gesture
    EXPECT_EQ (gestures.starts, 1);

    setPlain (processor.parameters, "rate", 0.0f); // automation
    EXPECT_EQ (onIndex(), 0);

    // The counter is destroyed before the processor, so the parameter must drop its pointer to it
    // first.
    rate.removeListener (&gestures);
}

TEST (ChoiceButtons, TooltipsGoToTheFirstButtonsOnly)
{
    VelnProcessor processor;
    ChoiceButtons blend (*processor.parameters.getParameter ("blend"), {"SLICE", "DUCK", "LAYER"}, 3);

    // Two texts for three buttons: the list may be shorter than the row, and the button left over
    // keeps an empty tooltip.
    blend.setTooltips ({"one", "two"});
    EXPECT_EQ (blend.buttons[0]->getTooltip(), "one");
    EXPECT_EQ (blend.buttons[1]->getTooltip(), "two");
    EXPECT_EQ (blend.buttons[2]->getTooltip(), "");

    // Only two captions for a parameter whose default is index 2, so no button stands for the
    // current choice while the tooltips are set.
    ChoiceButtons rate (*processor.parameters.getParameter ("rate"), {"1/4", "1/8"}, 2);
    rate.setTooltips ({});
    EXPECT_EQ (rate.buttons[0]->getTooltip(), "");
}

TEST (Knob, ValueTextAddsTheUnitExceptForOff)
{
    VelnProcessor processor;
    auto& state = processor.parameters;

    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // For lowHold both 0 and 19 read "Off" without a unit, and 120 shows as a number again. The
    // other rows fix the decimals: one for dB and semitones, none for the rest, and no unit at all
    // for hits.
    const Case cases[] = {
        {"lowHold", 0.0f, "Off"},      {"lowHold", 19.0f, "Off"},   {"lowHold", 120.0f, "120 Hz"},
        {"intensity", 6.0f, "6.0 dB"}, {"doppler", 2.5f, "2.5 st"}, {"distance", 30.0f, "30 cm"},
        {"length", 80.0f, "80 %"},     {"hits", 3.0f, "3"},
    };

    for (const auto& c : cases)
    {
        // The knob is built before the value is set, so the text must reflect a change made during
        // its lifetime.
        Knob knob (state, c.id, "CAPTION", "tip");
        setPlain (state, c.id, c.value);
        EXPECT_EQ (knob.valueText(), juce::String (c.text)) << c.id << " at " << c.value;
    }
}

TEST (Knob, FollowsAutomationWithoutOpeningTheReadout)
{
    VelnProcessor processor;
    Knob knob (processor.parameters, "mix", "MIX", "Dry/wet");
    knob.setSize (84, 96);
    // 13 pixels stay free above the slider and 96 - 13 - 70 = 13 below it.
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 13, 84, 70));
    EXPECT_EQ (knob.slider.getTooltip(), "Dry/wet");

    int readouts = 0;
    juce::String lastText;
    // Starts outside 0 to 1, so a level that was never delivered can't pass for a real one.
    float lastLevel = -1.0f;
    knob.onReadout = [&] (const juce::String& label, const juce::String& text, float normalised)
    {
        ++readouts;
        EXPECT_EQ (label, "MIX");
        lastText = text;
        lastLevel = normalised;
    };

    setPlain (processor.parameters, "mix", 40.0f);
    // The slider runs in plain units, 40 rather than 0.4; only the readout's level is normalised.
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 40.0);
    EXPECT_EQ (readouts, 0);

    // Reports the current value on request, without the slider being moved.
    knob.publishReadout();
    EXPECT_EQ (readouts, 1);
    EXPECT_EQ (lastText, "40 %");
    EXPECT_FLOAT_EQ (lastLevel, 0.4f);
}

TEST (Switch, LatchesTheBoolParameter)
{
    VelnProcessor processor;
    Switch toggle (processor.parameters, "continuous", "CONTINUOUS", "tip");
    auto* continuous = processor.parameters.getParameter ("continuous");

    EXPECT_TRUE (toggle.button.getToggleState()); // on by default
    EXPECT_EQ (toggle.button.getButtonText(), "CONTINUOUS");

    // The synchronous notification matters: the parameter is read on the next line, before any
    // queued message could run.
    toggle.button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (continuous->getValue(), 0.5f);

    // The opposite direction: the parameter changes and the button has to latch again by itself.
    setPlain (processor.parameters, "continuous", 1.0f);
    EXPECT_TRUE (toggle.button.getToggleState());
}
