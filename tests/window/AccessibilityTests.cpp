/*
 * Checks what a screen reader is told about the plug-in window, and what it can change, through
 * JUCE's accessibility handlers. Each test builds its own ShownFaceplate, so the expected values
 * are those of a fresh processor and no test depends on another. Control is followed both ways: an
 * action or value sent to a handler must reach the parameter, and a change to the processor must
 * show in the handler's text. For that second path the tests call the window's timerCallback or
 * the preset bar's tick themselves, so the order of change, tick and read matters.
 */
#include "PresetBarTestSupport.h"
#include "ShownFaceplate.h"

namespace
{
using Role = juce::AccessibilityRole;
using Action = juce::AccessibilityActionType;

// A handler without a value interface gives the text "<no value>", so a comparison fails with a
// readable message instead of dereferencing null.
juce::String valueOf (juce::AccessibilityHandler& h)
{
    auto* value = h.getValueInterface();
    return value != nullptr ? value->getCurrentValueAsString() : juce::String ("<no value>");
}
} // namespace

// Reads every listed knob through the handler of its inner slider, then writes through two of
// them: Intensity by number and Low Hold by text.
TEST (Accessibility, KnobsAreSlidersNamedAfterTheirParametersReadingValuesWithUnits)
{
    ShownFaceplate shown;
    auto& window = shown.window;

    struct Case
    {
        Knob* knob;
        const char* title;
        const char* value; // the defaults, as a host shows them, with the unit
    };
    // Mix is listed on its own because it is a separate member, not an entry of the knobs array.
    const Case cases[] = {
        {window.knobs[0], "Length", "80 %"},    {window.knobs[1], "Intensity", "6.0 dB"},
        {window.knobs[2], "Sharpness", "40 %"}, {window.knobs[3], "Doppler", "2.5 st"},
        {window.knobs[4], "Color", "25 %"},     {window.knobs[5], "Air", "24 %"},
        {window.knobs[6], "Distance", "30 cm"}, {window.knobs[7], "Low Hold", "Off"},
        {window.knobs[8], "Hits", "3"},         {&window.mixKnob, "Mix", "100 %"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto& h = ShownFaceplate::handlerOf (c.knob->slider);
        EXPECT_EQ (h.getRole(), Role::slider);
        EXPECT_EQ (h.getTitle(), c.title);
        EXPECT_EQ (valueOf (h), c.value);
        EXPECT_TRUE (h.getHelp().isNotEmpty()); // the tooltip
        EXPECT_TRUE (h.getCurrentState().isFocusable());
        // The knob's frame and captions are not heard on their own.
        EXPECT_TRUE (ShownFaceplate::handlerOf (*c.knob).isIgnored());
    }

    // A screen reader sets a value in the parameter's units, as one gesture, within range.
    auto& intensity = *window.knobs[1];
    auto& value = *ShownFaceplate::handlerOf (intensity.slider).getValueInterface();
    EXPECT_FALSE (value.isReadOnly());
    EXPECT_EQ (value.getRange().getMinimumValue(), -12.0);
    EXPECT_EQ (value.getRange().getMaximumValue(), 6.0);
    // Compared with a tolerance because 0.1 has no exact binary form, and a float step widened to
    // double differs slightly from the double literal.
    EXPECT_NEAR (value.getRange().getInterval(), 0.1, 1.0e-6);
    GestureCount gestures (*intensity.parameter);
    // -3.0 differs from the 6.0 dB default and lies inside -12 to 6, so the parameter has to move.
    // The gesture counts are checked before the next setValue, so they cover this call alone.
    value.setValue (-3.0);
    EXPECT_FLOAT_EQ (plainValue (shown.processor, "intensity"), -3.0f);
    EXPECT_EQ (value.getCurrentValueAsString(), "-3.0 dB");
    EXPECT_DOUBLE_EQ (value.getCurrentValue(), -3.0);
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    // 40 is above the maximum of 6, so the value must stop at 6.0 dB rather than be refused and
    // stay at -3.0.
    value.setValue (40.0);
    EXPECT_EQ (value.getCurrentValueAsString(), "6.0 dB");
    auto& lowHold = *ShownFaceplate::handlerOf (window.knobs[7]->slider).getValueInterface();
    // The text carries no unit, yet the value reads back as "120 Hz"; the knob started at "Off".
    lowHold.setValueAsString ("120");
    EXPECT_EQ (lowHold.getCurrentValueAsString(), "120 Hz");
}

// Checks each group's own handler first, then its children one by one against the choice names,
// and finally presses one child to see the parameter follow.
TEST (Accessibility, ChoiceGroupsAreRadioGroupsThatChooseOnPress)
{
    ShownFaceplate shown;
    auto& window = shown.window;

    struct Case
    {
        ChoiceButtons* group;
        const char* title;
        const char* value;
        juce::StringArray choices; // as a host shows them, whatever the captions say
    };
    const Case cases[] = {
        {&window.attackButtons, "Attack", "Graze", {"Blade", "Shuriken", "Whirlwind", "Graze"}},
        {&window.rateButtons, "Rate", "1/8T", {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}},
        {&window.blendButtons, "Blend", "Slice", {"Slice", "Duck", "Layer"}},
        {&window.outputButtons, "Output", "Headphones", {"Speakers", "Headphones"}},
        {&window.autoButtons, "Auto", "Off", {"Off", "4 Bars", "8 Bars"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto& group = ShownFaceplate::handlerOf (*c.group);
        EXPECT_EQ (group.getRole(), Role::group);
        EXPECT_EQ (group.getTitle(), c.title);
        EXPECT_EQ (valueOf (group), c.value);
        EXPECT_TRUE (group.getCurrentState().isFocusable());

        const auto children = group.getChildren();
        // Stops the test on a mismatch, because the loop below indexes the children by the
        // position of each choice.
        ASSERT_EQ ((int)children.size(), c.choices.size());
        for (int i = 0; i < c.choices.size(); ++i)
        {
            auto& button = *children[(size_t)i];
            EXPECT_EQ (button.getRole(), Role::radioButton);
            EXPECT_EQ (button.getTitle(), c.choices[i]);
            EXPECT_TRUE (button.getCurrentState().isCheckable());
            // Ties the checked state to the group's value, so exactly one button may be checked.
            // For Rate the value is "1/8T", so only index 2 of the six must be checked.
            EXPECT_EQ (button.getCurrentState().isChecked(), c.choices[i] == c.value) << c.choices[i];
        }
    }

    // Pressing a radio button chooses it, in one gesture.
    auto& output = *shown.processor.parameters.getParameter ("output");
    GestureCount gestures (output);
    auto children = ShownFaceplate::handlerOf (window.outputButtons).getChildren();
    // Child 0 is "Speakers" while the default is "Headphones", so the press makes a real change,
    // from index 1 to index 0.
    EXPECT_TRUE (children[0]->getActions().invoke (Action::press));
    EXPECT_EQ (plainValue (shown.processor, "output"), 0.0f);
    EXPECT_EQ (valueOf (ShownFaceplate::handlerOf (window.outputButtons)), "Speakers");
    EXPECT_TRUE (children[0]->getCurrentState().isChecked());
    EXPECT_FALSE (children[1]->getCurrentState().isChecked());
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST (Accessibility, ContinuousIsAToggleAndThePadAButtonThatSaysWhetherTheHoldIsOn)
{
    ShownFaceplate shown;
    auto& window = shown.window;
    auto& processor = shown.processor;

    auto& toggle = ShownFaceplate::handlerOf (window.continuousSwitch.button);
    EXPECT_EQ (toggle.getRole(), Role::toggleButton);
    EXPECT_EQ (toggle.getTitle(), "Continuous");
    EXPECT_EQ (valueOf (toggle), "On");
    EXPECT_TRUE (toggle.getCurrentState().isChecked());
    EXPECT_TRUE (toggle.getActions().invoke (Action::toggle));
    EXPECT_EQ (plainValue (processor, "continuous"), 0.0f);
    EXPECT_EQ (valueOf (toggle), "Off");
    EXPECT_FALSE (toggle.getCurrentState().isChecked());

    auto& pad = ShownFaceplate::handlerOf (window.pad);
    EXPECT_EQ (pad.getRole(), Role::button);
    EXPECT_EQ (pad.getTitle(), "Attack Hold");
    EXPECT_EQ (pad.getHelp(), window.spec.padTooltip);
    EXPECT_EQ (valueOf (pad), "Off");
    setPlainValue (processor, "trigger", 1.0f); // held from the host or a hand on the pad
    // One tick by hand stands in for the display timer, so the pad's text is read after a known
    // number of callbacks without waiting for real time.
    window.timerCallback();
    EXPECT_EQ (valueOf (pad), "On");
    setPlainValue (processor, "trigger", 0.0f);
    window.timerCallback();
    EXPECT_EQ (valueOf (pad), "Off");

    // Pressing it plays a tap: held for a few display ticks, so the engine hears it, inside one
    // change gesture.
    auto& trigger = *processor.parameters.getParameter ("trigger");
    GestureCount gestures (trigger);
    EXPECT_TRUE (pad.getActions().invoke (Action::press));
    // The hold must last through tapTicks - 1 ticks and end on the next one. With tapTicks at 3,
    // for example, ticks 1 and 2 still read 1.0 and the third call, after the loop, reads 0.0.
    for (int tick = 1; tick < Pad::tapTicks; ++tick)
    {
        window.timerCallback();
        ASSERT_EQ (trigger.getValue(), 1.0f) << tick;
    }
    window.timerCallback();
    EXPECT_EQ (trigger.getValue(), 0.0f);
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_FALSE (window.pad.pressed);
}

TEST (Accessibility, PresetBarPartsAreButtonsAndAComboBoxAndItsDialogsSpeak)
{
    ShownFaceplate shown;
    auto& bar = shown.window.presetBar;
    EXPECT_EQ (ShownFaceplate::handlerOf (bar).getRole(), Role::group);
    EXPECT_EQ (ShownFaceplate::handlerOf (bar).getTitle(), "Presets");

    struct Case
    {
        PresetBarPart* part;
        Role role;
        const char* title;
    };
    const Case cases[] = {{&bar.previousPart, Role::button, "Previous preset"},
                          {&bar.namePart, Role::comboBox, "Preset"},
                          {&bar.nextPart, Role::button, "Next preset"},
                          {&bar.savePart, Role::button, "Save preset"}};
    for (const auto& c : cases)
    {
        auto& h = ShownFaceplate::handlerOf (*c.part);
        EXPECT_EQ (h.getRole(), c.role) << c.title;
        EXPECT_EQ (h.getTitle(), c.title);
        EXPECT_TRUE (h.getActions().contains (Action::press)) << c.title;
    }

    auto& name = ShownFaceplate::handlerOf (bar.namePart);
    EXPECT_TRUE (name.getActions().contains (Action::showMenu));
    EXPECT_EQ (valueOf (name), "Default settings");
    setPlainValue (shown.processor, "mix", 40.0f);
    // Mix moved from its default of 100 to 40, so after this tick the name must gain ", modified".
    bar.tick();
    EXPECT_EQ (valueOf (name), "Default settings, modified");

    // SAVE without a preset asks for a name: a dialog, titled and described as it shows.
    EXPECT_TRUE (ShownFaceplate::handlerOf (bar.savePart).getActions().invoke (Action::press));
    // Everything below dereferences the dialog, so the test stops here if the press opened none.
    ASSERT_NE (bar.dialog, nullptr);
    auto& dialog = ShownFaceplate::handlerOf (*bar.dialog);
    EXPECT_EQ (dialog.getRole(), Role::dialogWindow);
    EXPECT_EQ (dialog.getTitle(), "Save preset");
    EXPECT_EQ (dialog.getDescription(), "Name of the new preset:");
    auto& field = ShownFaceplate::handlerOf (bar.dialog->field);
    EXPECT_EQ (field.getRole(), Role::editableText);
    EXPECT_EQ (field.getTitle(), "Name of the new preset");

    // An unusable name: the error is part of what the dialog says.
    bar.dialog->field.setText ({}, false);
    // Accepting the empty name must leave the dialog open: its handler is read again on the next
    // line, where the error follows the original prompt.
    bar.dialog->accept();
    EXPECT_EQ (dialog.getDescription(), "Name of the new preset: Type a name for the preset.");
    bar.dialog->cancel();
    // Runs what is still queued after the cancel while the window exists, since `shown` is
    // destroyed at the end of this test.
    presettest::deliverPendingMessages();
}

// Writes pass slots and tempo straight into the processor, then ticks the window and compares the
// whole sentence, including singular and plural.
TEST (Accessibility, ThePassDisplayIsAPictureDescribedInWords)
{
    ShownFaceplate shown;
    auto& window = shown.window;
    auto& display = ShownFaceplate::handlerOf (window.display);
    EXPECT_EQ (display.getRole(), Role::image);
    EXPECT_EQ (display.getTitle(), "Pass display");
    EXPECT_EQ (display.getDescription(), "No passes in flight; own tempo, 120.0 BPM.");

    shown.processor.passView[0].store ({0.2f, 0.3f, 0.7f, 1.0f});
    shown.processor.passView[4].store ({-0.5f, 0.1f, 0.4f, 2.0f});
    shown.processor.passView[6].store ({0.0f, 0.0f, 0.001f, 3.0f}); // too faint to be in flight
    shown.processor.hostSync = 1;
    shown.processor.displayTempo = 128.0;
    window.timerCallback();
    // Three slots were filled but only slots 0 and 4 count, which gives 2.
    EXPECT_EQ (display.getDescription(), "2 passes in flight; tempo from the host, 128.0 BPM.");

    // An empty value clears slot 4, leaving slot 0 alone, so the wording must change to "1 pass".
    shown.processor.passView[4].store ({});
    window.timerCallback();
    EXPECT_EQ (display.getDescription(), "1 pass in flight; tempo from the host, 128.0 BPM.");
}

TEST (Accessibility, TheWindowReadsInTheOrderTabVisits)
{
    ShownFaceplate shown;
    auto& window = shown.window;
    auto& root = ShownFaceplate::handlerOf (window);
    EXPECT_EQ (root.getTitle(), "VELN Tesso");

    std::vector<juce::Component*> read;
    for (auto* child : root.getChildren())
        read.push_back (&child->getComponent());

    std::vector<juce::Component*> expected = {
        &window.presetBar,     &window.attackButtons, &window.rateButtons, &window.blendButtons,
        &window.outputButtons, &window.autoButtons,   &window.pad,         &window.continuousSwitch.button};
    // The sliders are expected rather than the knobs, because JUCE leaves ignored handlers out of
    // the children and puts their own children in their place.
    for (auto* knob : window.knobs)
        expected.push_back (&knob->slider);
    expected.push_back (&window.mixKnob.slider);
    expected.push_back (&window.display);
    // Guards the iterator arithmetic below, which would run past the end of a shorter list. Only
    // the leading part is compared, so further children may follow the display.
    ASSERT_GE (read.size(), expected.size());
    EXPECT_EQ (std::vector<juce::Component*> (read.begin(), read.begin() + (long)expected.size()), expected);
}
