#include "PresetBarTestSupport.h"
#include "ShownFaceplate.h"

namespace
{
const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress space (juce::KeyPress::spaceKey);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);

juce::KeyPress key (int code)
{
    return juce::KeyPress (code);
}

/** Every control in reading order, as Tab should visit them. */
std::vector<juce::Component*> readingOrder (ShownFaceplate::Window& w)
{
    std::vector<juce::Component*> order = {&w.presetBar.previousPart,
                                           &w.presetBar.namePart,
                                           &w.presetBar.nextPart,
                                           &w.presetBar.savePart,
                                           &w.attackButtons,
                                           &w.rateButtons,
                                           &w.blendButtons,
                                           &w.outputButtons,
                                           &w.autoButtons,
                                           &w.pad,
                                           &w.continuousSwitch.button};
    for (auto* knob : w.knobs)
        order.push_back (&knob->slider);
    order.push_back (&w.mixKnob.slider);
    return order;
}
} // namespace

TEST (Keyboard, TabVisitsEveryControlInReadingOrderAndWrapsAround)
{
    ShownFaceplate shown;
    auto& window = shown.window;
    const auto expected = readingOrder (window);
    ASSERT_EQ (expected.size(), 21u);

    // From the panel (a click on it), Tab enters at the first control.
    shown.click ({450, 480});
    ASSERT_TRUE (window.hasKeyboardFocus (false)) << "the window cannot take the focus here";

    std::vector<juce::Component*> visited;
    for (size_t i = 0; i < expected.size() + 1; ++i)
    {
        EXPECT_TRUE (shown.press (tab));
        visited.push_back (juce::Component::getCurrentlyFocusedComponent());
    }
    EXPECT_EQ (std::vector<juce::Component*> (visited.begin(), visited.begin() + 21), expected);
    EXPECT_EQ (visited.back(), expected.front()); // round again, never out of the window

    // Shift-Tab walks back, from the first control to the last.
    shown.press (shiftTab);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected.back());
    shown.press (shiftTab);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected[19]);

    // From the panel again, Shift-Tab enters at the end.
    shown.click ({450, 480});
    EXPECT_TRUE (window.hasKeyboardFocus (false));
    shown.press (shiftTab);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), expected.back());
}

TEST (Keyboard, ClicksNeverGiveAControlTheFocusAndUnfocusedKeysPassOn)
{
    ShownFaceplate shown;
    auto& window = shown.window;
    auto& trigger = *shown.processor.parameters.getParameter ("trigger");

    // A click on a control works it but leaves the focus where it was.
    const auto centreOf = [&] (juce::Component& c)
    { return window.getLocalPoint (&c, c.getLocalBounds().getCentre()); };
    for (auto* control : readingOrder (window))
    {
        shown.click (centreOf (*control));
        EXPECT_FALSE (control->hasKeyboardFocus (true)) << control->getTitle();
        juce::PopupMenu::dismissAllActiveMenus();
        if (auto* dialog = window.presetBar.dialog.get())
            dialog->cancel();
        presettest::deliverPendingMessages();
    }
    EXPECT_EQ (trigger.getValue(), 0.0f); // the pad was pressed and released

    // With the focus on the panel, the keys a host uses are left to it.
    shown.click ({450, 480});
    const auto continuousBefore = shown.processor.parameters.getParameter ("continuous")->getValue();
    for (const auto& k : {space, returnKey, key (juce::KeyPress::leftKey), key (juce::KeyPress::homeKey),
                          juce::KeyPress ('a'), juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0)})
        EXPECT_FALSE (shown.press (k)) << k.getTextDescription();
    EXPECT_EQ (trigger.getValue(), 0.0f);
    EXPECT_EQ (shown.processor.parameters.getParameter ("continuous")->getValue(), continuousBefore);
}

TEST (Keyboard, KnobsStepPageAndJumpToTheirEnds)
{
    ShownFaceplate shown;
    auto& processor = shown.processor;

    struct Step
    {
        int key;
        float expected;
    };
    struct Case
    {
        int knob;
        const char* id;
        float start;
        std::vector<Step> steps;
    };
    // Steps of the parameter's own interval, pages of a tenth of its range in whole steps.
    const Case cases[] = {
        {1,
         "intensity",
         6.0f,
         {{juce::KeyPress::downKey, 5.9f},
          {juce::KeyPress::pageDownKey, 4.1f},
          {juce::KeyPress::leftKey, 4.0f},
          {juce::KeyPress::upKey, 4.1f},
          {juce::KeyPress::homeKey, -12.0f},
          {juce::KeyPress::leftKey, -12.0f},
          {juce::KeyPress::endKey, 6.0f},
          {juce::KeyPress::pageUpKey, 6.0f}}},
        {7,
         "lowHold",
         0.0f,
         {{juce::KeyPress::rightKey, 1.0f},
          {juce::KeyPress::pageUpKey, 31.0f},
          {juce::KeyPress::endKey, 300.0f},
          {juce::KeyPress::pageDownKey, 270.0f}}},
        {8,
         "hits",
         3.0f,
         {{juce::KeyPress::upKey, 4.0f}, {juce::KeyPress::pageUpKey, 5.0f}, {juce::KeyPress::homeKey, 2.0f}}},
        {3, "doppler", 2.5f, {{juce::KeyPress::pageUpKey, 3.1f}, {juce::KeyPress::upKey, 3.2f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& knob = *shown.window.knobs[c.knob];
        ASSERT_EQ (knob.parameter, processor.parameters.getParameter (c.id));
        knob.slider.grabKeyboardFocus();
        ASSERT_TRUE (knob.slider.hasKeyboardFocus (false));
        ASSERT_FLOAT_EQ (plainValue (processor, c.id), c.start);

        GestureCount gestures (*knob.parameter);
        int changes = 0;
        auto previous = c.start;
        for (const auto& step : c.steps)
        {
            EXPECT_TRUE (shown.press (key (step.key)));
            EXPECT_NEAR (plainValue (processor, c.id), step.expected, 1.0e-4f) << step.key;
            changes += std::abs (step.expected - previous) > 1.0e-4f ? 1 : 0;
            previous = step.expected;
        }
        // One gesture for each key that changed the value, none for the others.
        EXPECT_EQ (gestures.starts, changes);
        EXPECT_EQ (gestures.ends, changes);

        // Turning by key shows the value, as turning by hand does.
        EXPECT_EQ (shown.window.display.popupTitle, knob.label);
        EXPECT_EQ (shown.window.display.popupValue, knob.valueText());

        // Keys with a modifier are the host's.
        EXPECT_FALSE (
            shown.press (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    }
}

TEST (Keyboard, ChoiceGroupsMoveTheMarkWithArrowsAndChooseWithSpace)
{
    ShownFaceplate shown;
    auto& processor = shown.processor;
    auto& attack = shown.window.attackButtons; // 2 × 2: BLADE SHURIKEN / WHIRLWIND GRAZE
    GestureCount gestures (*processor.parameters.getParameter ("attack"));

    attack.grabKeyboardFocus();
    ASSERT_TRUE (attack.hasKeyboardFocus (false));
    EXPECT_EQ (attack.getMarkedIndex(), 3); // on the choice that is on: Graze

    struct Move
    {
        int key, marked;
    };
    const Move moves[] = {
        {juce::KeyPress::leftKey, 2},  {juce::KeyPress::upKey, 0},   {juce::KeyPress::upKey, 0},
        {juce::KeyPress::rightKey, 1}, {juce::KeyPress::downKey, 3}, {juce::KeyPress::rightKey, 3},
        {juce::KeyPress::homeKey, 0},  {juce::KeyPress::endKey, 3},  {juce::KeyPress::upKey, 1},
    };
    for (const auto& m : moves)
    {
        EXPECT_TRUE (shown.press (key (m.key)));
        EXPECT_EQ (attack.getMarkedIndex(), m.marked) << m.key;
    }
    // Moving the mark chooses nothing.
    EXPECT_EQ (plainValue (processor, "attack"), 3.0f);
    EXPECT_EQ (gestures.starts, 0);

    EXPECT_TRUE (shown.press (space));
    EXPECT_EQ (plainValue (processor, "attack"), 1.0f); // Shuriken
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (shown.press (space)); // already on: no gesture
    EXPECT_EQ (gestures.starts, 1);

    // In a single row the vertical arrows move along the row.
    auto& rate = shown.window.rateButtons;
    rate.grabKeyboardFocus();
    EXPECT_EQ (rate.getMarkedIndex(), 2); // 1/8T
    shown.press (key (juce::KeyPress::downKey));
    shown.press (key (juce::KeyPress::downKey));
    EXPECT_EQ (rate.getMarkedIndex(), 4);
    shown.press (key (juce::KeyPress::upKey));
    shown.press (returnKey);
    EXPECT_EQ (plainValue (processor, "rate"), 3.0f); // 1/16
}

TEST (Keyboard, SpaceOrReturnFlipsTheSwitch)
{
    ShownFaceplate shown;
    auto& processor = shown.processor;
    GestureCount gestures (*processor.parameters.getParameter ("continuous"));

    shown.window.continuousSwitch.button.grabKeyboardFocus();
    EXPECT_TRUE (shown.press (space));
    EXPECT_EQ (plainValue (processor, "continuous"), 0.0f);
    EXPECT_FALSE (shown.window.continuousSwitch.button.getToggleState());
    EXPECT_TRUE (shown.press (returnKey));
    EXPECT_EQ (plainValue (processor, "continuous"), 1.0f);
    EXPECT_EQ (gestures.starts, 2);
    EXPECT_EQ (gestures.ends, 2);
}

TEST (Keyboard, ThePadHoldsForAsLongAsTheKeyIsDown)
{
    ShownFaceplate shown;
    auto& pad = shown.window.pad;
    auto& trigger = *shown.processor.parameters.getParameter ("trigger");
    GestureCount gestures (trigger);

    pad.grabKeyboardFocus();
    for (const auto& k : {space, returnKey})
    {
        SCOPED_TRACE (k.getTextDescription());
        const auto before = gestures.starts;

        EXPECT_TRUE (shown.press (k));
        EXPECT_EQ (trigger.getValue(), 1.0f);
        EXPECT_TRUE (pad.pressed);
        EXPECT_EQ (gestures.starts, before + 1);
        EXPECT_EQ (gestures.ends, before);

        // The key repeats while held: still one press.
        EXPECT_TRUE (shown.press (k));
        EXPECT_EQ (gestures.starts, before + 1);

        // The key comes up (no key is down on the test's display).
        shown.peer().handleKeyUpOrDown (false);
        EXPECT_EQ (trigger.getValue(), 0.0f);
        EXPECT_FALSE (pad.pressed);
        EXPECT_EQ (gestures.ends, before + 1);
    }

    // The focus leaving while the key is down ends the hold too.
    shown.press (space);
    ASSERT_EQ (trigger.getValue(), 1.0f);
    shown.press (tab);
    EXPECT_EQ (trigger.getValue(), 0.0f);
    EXPECT_EQ (gestures.starts, gestures.ends);
}

TEST (Keyboard, FocusMarksShowOnTheFocusedControlOnly)
{
    ShownFaceplate shown;
    auto& window = shown.window;

    // Red where the mark runs, for each control: the accent over the dark panel.
    auto redAt = [&] (juce::Point<int> p)
    {
        juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        {
            juce::Graphics g (image);
            window.paintEntireComponent (g, false);
        }
        const auto c = image.getPixelAt (p.x, p.y);
        return c.getRed() > 150 && c.getGreen() < 110;
    };

    struct Mark
    {
        juce::Component* control;
        juce::Point<int> onTheMark; // a point of the window on the control's mark
    };
    const auto knob = window.knobs[0]->getBounds();
    const auto switchArea = window.continuousSwitch.getBounds();
    const auto bar = window.presetBar.getBounds();
    const Mark marks[] = {
        {&window.knobs[0]->slider, {knob.getX(), knob.getCentreY()}},
        {&window.continuousSwitch.button, {switchArea.getX(), switchArea.getCentreY()}},
        {&window.pad, {window.pad.getX() + 7, window.pad.getY() + window.pad.getWidth() / 2}},
        {&window.presetBar.savePart, {bar.getRight() - 56, bar.getCentreY()}},
    };
    for (const auto& m : marks)
    {
        SCOPED_TRACE (m.control->getTitle());
        EXPECT_FALSE (redAt (m.onTheMark));
        m.control->grabKeyboardFocus();
        ASSERT_TRUE (m.control->hasKeyboardFocus (false));
        EXPECT_TRUE (redAt (m.onTheMark));
        window.grabKeyboardFocus();
        EXPECT_FALSE (redAt (m.onTheMark));
    }
}

TEST (WindowSizeMenu, ARightClickOnThePanelOffersTheSizesAndOnAControlDoesNot)
{
    ShownFaceplate shown;
    auto& window = shown.window;
    using Source = juce::MouseInputSource::InputSourceType;

    auto rightClick = [&] (juce::Point<int> at)
    {
        const auto time = juce::Time::getMillisecondCounter();
        const auto position = at.toFloat();
        shown.peer().handleMouseEvent (Source::mouse, position, juce::ModifierKeys::rightButtonModifier,
                                       juce::MouseInputSource::defaultPressure, 0.0f, time);
        shown.peer().handleMouseEvent (Source::mouse, position, juce::ModifierKeys(),
                                       juce::MouseInputSource::defaultPressure, 0.0f, time + 1);
        // True when a menu was open; closed menus go on the next messages.
        const auto wasOpen = juce::PopupMenu::dismissAllActiveMenus();
        presettest::deliverPendingMessages();
        return wasOpen;
    };

    EXPECT_TRUE (rightClick ({450, 480}));  // the panel under the knobs
    EXPECT_TRUE (rightClick ({100, 200}));  // the pass display, which takes no clicks
    EXPECT_TRUE (rightClick ({450, 296}));  // the pad's captions, outside its round face
    EXPECT_FALSE (rightClick ({450, 160})); // the pad
    EXPECT_FALSE (rightClick (window.getLocalPoint (&window.mixKnob, juce::Point<int> (42, 48))));
}
