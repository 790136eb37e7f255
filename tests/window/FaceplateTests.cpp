/*
 * Builds the whole faceplate on a real VelnProcessor, with a display that counts repaints, and
 * checks its layout, bindings, status updates and painting. State travels from the processor's
 * published values and parameters through timerCallback or tick to the display, the pad and the
 * activity light; the pad sends its presses the other way, into the "trigger" parameter. The tests
 * call the timer functions themselves, so nothing waits for a running message loop and repaints
 * can be counted tick by tick. The processor is declared before the faceplate so that it is
 * destroyed after it.
 */
#include "Display.h"
#include "VelnFaceplate.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace
{
using Bounds = juce::Rectangle<int>;

/** The real display, counting the repaints the faceplate asks of it and noting which look
    and feel it still saw while being destroyed. */
struct CountingScreen : Display
{
    ~CountingScreen() override
    {
        // This body runs before the base class destructors, while the component can still be asked
        // for its look and feel. Without a target pointer nothing is recorded.
        if (sawFaceplateLookAndFeelOnExit != nullptr)
            *sawFaceplateLookAndFeelOnExit = dynamic_cast<VelnLookAndFeel*> (&getLookAndFeel()) != nullptr;
    }

    // Component's repaint is not virtual, so this hides it rather than overriding it. Calls made
    // through the CountingScreen type are counted; calls that Display makes on itself are not.
    void repaint()
    {
        ++repaints;
        Display::repaint();
    }

    int repaints = 0;
    bool* sawFaceplateLookAndFeelOnExit = nullptr;
};

using Faceplate = VelnFaceplate<VelnProcessor, CountingScreen>;

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that hosts use:
// choice 2 of the four attacks becomes 2/3. No gesture is opened, and the ID must exist because
// the pointer is not checked.
void setPlain (VelnProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Counts how often a gesture opens and closes and ignores value changes. The parameter keeps only
// a pointer to its listener, so a counter has to be removed before it goes out of scope.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? starts : ends)++; }
    int starts = 0, ends = 0;
};

/** The faceplate's panel and children drawn into an image at the given display scale. */
juce::Image snapshot (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)c.getWidth() * scale),
                       juce::roundToInt ((float)c.getHeight() * scale), true);
    juce::Graphics g (image);
    // The scale is applied as a transform, so the paint code meets it as it would a
    // high-resolution display, and the background cache can be tested at 1 and 2.
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (FaceplateLayout, SharedRowSplitsTheSpareRoomOrTheShortfallEvenly)
{
    struct Case
    {
        int outputIdeal, autoIdeal, outputWidth;
    };
    // The groups share 288 pixels, the 298 of the row less a 10-pixel gap. The output group gets
    // its ideal width plus half of what is left, in integer division: 120 + (288 - 120 - 140) / 2
    // = 134.
    const Case cases[] = {
        {120, 140, 134}, // 28 spare: 14 each; the auto group starts at 722 and is 154 wide
        {120, 141, 133}, // 27 spare: 13 to the output group, the odd pixel to the other
        {150, 160, 139}, // 22 short: 11 taken from each
        {150, 161, 139}, // 23 short: -23 / 2 truncates toward zero to -11, not -12
        {288, 0, 288},   // all room to the output group's ideal width
    };
    for (const auto& c : cases)
        EXPECT_EQ (FaceplateLayout::outputGroupWidth (c.outputIdeal, c.autoIdeal), c.outputWidth)
            << c.outputIdeal << " + " << c.autoIdeal;
}

TEST (FaceplateLayout, ChildrenSitAtTheirFixedBounds)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());

    EXPECT_EQ (faceplate.getBounds(), Bounds (0, 0, 900, 490));
    EXPECT_FALSE (faceplate.isResizable());

    // Worked out from the ideal widths the two groups report, so the bounds expected below hold
    // whatever their captions measure.
    const auto ow = FaceplateLayout::outputGroupWidth (faceplate.outputButtons.getIdealWidth(),
                                                       faceplate.autoButtons.getIdealWidth());
    EXPECT_EQ (faceplate.outputWidth, ow);

    const std::pair<juce::Component*, Bounds> fixed[] = {
        {&faceplate.display, {24, 58, 298, 297}},
        {&faceplate.pad, {340, 52, 220, 250}},
        {&faceplate.continuousSwitch, {390, 317, 120, 38}},
        {&faceplate.presetBar, {300, 16, 360, 25}},
        {&faceplate.attackButtons, {578, 70, 298, 69}},
        {&faceplate.rateButtons, {578, 162, 298, 32}},
        {&faceplate.blendButtons, {578, 217, 298, 32}},
        {&faceplate.outputButtons, {578, 272, ow, 32}},
        {&faceplate.autoButtons, {588 + ow, 272, 288 - ow, 32}}, // a 10-pixel gap, ending at 876
        {&faceplate.mixKnob, {796, 374, 84, 96}},
    };
    for (const auto& [child, bounds] : fixed)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // Fatal on a mismatch, because the loop below indexes nine knobs. They stand 84 pixels apart,
    // edge to edge, so the last starts at 20 + 84 * 8 = 692 and ends at 776.
    ASSERT_EQ (faceplate.knobs.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (faceplate.knobs[i]->getBounds(), Bounds (20 + 84 * i, 374, 84, 96)) << i;
    EXPECT_EQ (faceplate.knobs[8]->getRight(), 776); // ten pixels short of the divider at 786

    // Every child is visible and stacked in the order the window is assembled.
    std::vector<juce::Component*> expectedOrder = {&faceplate.attackButtons, &faceplate.rateButtons,
                                                   &faceplate.blendButtons, &faceplate.outputButtons,
                                                   &faceplate.autoButtons};
    for (auto* knob : faceplate.knobs)
        expectedOrder.push_back (knob);
    for (auto* c :
         std::initializer_list<juce::Component*>{&faceplate.mixKnob, &faceplate.continuousSwitch,
                                                 &faceplate.pad, &faceplate.display, &faceplate.presetBar})
        expectedOrder.push_back (c);

    std::vector<juce::Component*> shown;
    // The controls are children of the content component, not of the faceplate itself. The tooltip
    // window also lives there and is left out, so its place in the stack is not fixed by this
    // test.
    for (auto* child : faceplate.content.getChildren())
        if (child != &faceplate.tooltipWindow)
            shown.push_back (child);
    EXPECT_EQ (shown, expectedOrder);
    for (auto* child : shown)
        EXPECT_TRUE (child->isVisible());
}

TEST (Faceplate, ControlsCarryTheSpecTextsAndBindings)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());

    EXPECT_EQ (faceplate.attackButtons.columns, 2);
    EXPECT_EQ (faceplate.rateButtons.columns, 6);
    EXPECT_EQ (faceplate.blendButtons.columns, 3);
    EXPECT_EQ (faceplate.outputButtons.columns, 2);
    EXPECT_EQ (faceplate.autoButtons.columns, 3);

    for (auto* b : faceplate.rateButtons.buttons)
        EXPECT_TRUE (b->getTooltip().isEmpty());
    for (auto* group : {&faceplate.attackButtons, &faceplate.blendButtons, &faceplate.outputButtons,
                        &faceplate.autoButtons})
        for (auto* b : group->buttons)
            EXPECT_TRUE (b->getTooltip().isNotEmpty()) << b->getButtonText();

    EXPECT_EQ (faceplate.knobs[4]->label, "COLOR");
    // Compared by address: the knob must hold this processor's own parameter object, not merely
    // one with an equal value.
    EXPECT_EQ (faceplate.knobs[4]->parameter, processor.parameters.getParameter ("colour"));
    EXPECT_EQ (faceplate.mixKnob.parameter, processor.parameters.getParameter ("mix"));
    EXPECT_EQ (faceplate.continuousSwitch.button.getButtonText(), "CONTINUOUS");
    EXPECT_EQ (faceplate.pad.getTooltip(), faceplate.spec.padTooltip);

    // Every knob, the mix knob included, opens the display's value pop-up.
    std::vector<Knob*> all (faceplate.knobs.begin(), faceplate.knobs.end());
    all.push_back (&faceplate.mixKnob);
    for (auto* knob : all)
    {
        // Cleared before each knob, so one that publishes nothing leaves an empty title instead of
        // the one before it.
        faceplate.display.popupTitle = {};
        knob->publishReadout();
        EXPECT_EQ (faceplate.display.popupTitle, knob->label);
        EXPECT_EQ (faceplate.display.popupValue, knob->valueText());
    }

    // The activity light sits 10 pixels after the title, on its vertical centre.
    const auto titleWidth = juce::GlyphArrangement::getStringWidth (titleFont(), "VELN TESSO");
    EXPECT_FLOAT_EQ (faceplate.ledCentre.x, titleWidth + 44.0f);
    EXPECT_FLOAT_EQ (faceplate.ledCentre.y, 29.0f);
}

TEST (Faceplate, PadHoldsTheTriggerInOneGesture)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());
    auto* trigger = processor.parameters.getParameter ("trigger");
    GestureCounter gestures;
    trigger->addListener (&gestures);

    // Calls the pad's callback directly, without the mouse. The gesture opened by the press must
    // stay open until the release, so that a host sees the whole hold as one touch.
    faceplate.pad.onPress (true);
    EXPECT_EQ (trigger->getValue(), 1.0f);
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 0);

    faceplate.pad.onPress (false);
    EXPECT_EQ (trigger->getValue(), 0.0f);
    EXPECT_EQ (gestures.ends, 1);

    // The counter is destroyed before the processor, so it has to be taken off the parameter by
    // hand.
    trigger->removeListener (&gestures);
}

TEST (Faceplate, ClosingWhileThePadIsHeldReleasesTheTrigger)
{
    VelnProcessor processor;
    auto* trigger = processor.parameters.getParameter ("trigger");
    GestureCounter gestures;
    // Attached outside the block, so the counter is still listening while the faceplate is
    // destroyed and sees the release that its destruction causes.
    trigger->addListener (&gestures);
    {
        Faceplate faceplate (processor, makeFaceplateSpec());
        auto& pad = faceplate.pad;
        // Half the width serves for both coordinates because the face is round and fills the top
        // of the pad: 220 wide gives (110, 110), while the pad is 250 high with its captions
        // below.
        const auto half = (float)pad.getWidth() / 2.0f;
        const juce::Point<float> centre (half, half);
        const auto now = juce::Time::getCurrentTime();
        // The event is handed straight to the pad and no mouseUp follows, so only the destruction
        // of the faceplate can end the hold.
        pad.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, {}, 1.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, &pad, &pad, now, centre, now, 1, false));
        ASSERT_EQ (trigger->getValue(), 1.0f);
    } // the host closes the window before the mouse comes up

    EXPECT_EQ (trigger->getValue(), 0.0f);
    EXPECT_EQ (gestures.starts, 1);
    EXPECT_EQ (gestures.ends, 1);
    trigger->removeListener (&gestures);
}

TEST (FaceplateTimer, StatusTextsFollowThePublishedValues)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());
    auto& display = faceplate.display;

    // Before the first block: the processor's own tempo, no host.
    EXPECT_EQ (display.tempoText, "INT  120.0 BPM");
    EXPECT_EQ (display.patternText, "Graze  1/8T");
    EXPECT_FALSE (display.active);

    // Construction has already filled in the texts, so counting starts afresh here, and a tick
    // that finds the same values must not repaint.
    display.repaints = 0;
    faceplate.timerCallback();
    EXPECT_EQ (display.repaints, 0); // nothing changed, nothing redrawn

    // Two values change before one tick, which costs one repaint. The tempo is shown to one
    // decimal, so 97.26 reads 97.3.
    processor.hostSync = 1;
    processor.displayTempo = 97.26;
    faceplate.timerCallback();
    EXPECT_EQ (display.tempoText, "SYNC 97.3 BPM");
    EXPECT_EQ (display.repaints, 1);

    setPlain (processor, "attack", 2.0f);
    setPlain (processor, "rate", 3.0f);
    faceplate.timerCallback();
    EXPECT_EQ (display.patternText, "Whirlwind  1/16");
    EXPECT_EQ (display.repaints, 2);

    processor.attackActive = 1;
    faceplate.timerCallback();
    EXPECT_TRUE (display.active);
    EXPECT_TRUE (faceplate.ledLit);
    EXPECT_EQ (display.repaints, 3);

    processor.attackActive = 0;
    faceplate.timerCallback();
    EXPECT_FALSE (display.active);
    EXPECT_FALSE (faceplate.ledLit);
}

TEST (FaceplateTimer, StatusStripNamesTheAttackTypePlayingNotTheParameter)
{
    // The "attack" parameter stays at Graze; MIDI note 62 plays a Whirlwind.
    VelnProcessor processor;
    // With Continuous off, the note below is what starts the attack.
    setPlain (processor, "continuous", 0.0f);
    processor.prepareToPlay (48000.0, 256);
    Faceplate faceplate (processor, makeFaceplateSpec());
    ASSERT_EQ (faceplate.display.patternText, "Graze  1/8T");

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Runs blocks until the attack state matches, then ticks the faceplate once. The limit of 400
    // blocks of 256 samples, about 2.1 seconds at 48 kHz, ends the loop even if the state never
    // arrives; the assertion after each call then fails. If the state already matches, no block
    // runs and the queued MIDI is not delivered.
    auto playUntil = [&] (bool active)
    {
        for (int block = 0; block < 400 && (processor.attackActive.load() != 0) != active; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            // Each queued event belongs to the first block only; left in the buffer, it would be
            // played again in every block.
            midi.clear();
        }
        faceplate.timerCallback();
    };

    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8)127), 0);
    playUntil (true);
    ASSERT_TRUE (faceplate.display.active);
    EXPECT_EQ (faceplate.display.patternText, "Whirlwind  1/8T");

    midi.addEvent (juce::MidiMessage::noteOff (1, 62), 0);
    playUntil (false);
    ASSERT_FALSE (faceplate.display.active);
    EXPECT_EQ (faceplate.display.patternText, "Graze  1/8T");

    // Every type by its note, whatever the parameter says.
    const char* const names[] = {"Blade", "Shuriken", "Whirlwind", "Graze"};
    setPlain (processor, "attack", 0.0f);
    // The engine is not run here: the type is set directly while the attack stays active, so each
    // tick has to notice a change of type alone. The parameter stays at 0, so types 3 to 1 all
    // differ from it.
    for (int type = 3; type >= 0; --type)
    {
        processor.playingAttack = (AttackType)type;
        processor.attackActive = 1;
        faceplate.timerCallback();
        EXPECT_EQ (faceplate.display.patternText, juce::String (names[type]) + "  1/8T");
    }
    processor.attackActive = 0;
    faceplate.timerCallback();
    EXPECT_EQ (faceplate.display.patternText, "Blade  1/8T");
    processor.releaseResources();
}

TEST (FaceplateTimer, PassesReachTheTrails)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());
    auto& display = faceplate.display;
    display.repaints = 0;

    // The four numbers arrive as x, y, level and id. The id is published as a float and cut to a
    // whole number, 7.9 giving 7.
    processor.passView[2].store ({0.3f, -0.4f, 0.8f, 7.9f});
    processor.passView[5].store ({-1.0f, 0.2f, 0.001f, 3.0f}); // too faint to show
    faceplate.timerCallback();

    EXPECT_FLOAT_EQ (display.passes[2].x, 0.3f);
    EXPECT_FLOAT_EQ (display.passes[2].y, -0.4f);
    EXPECT_FLOAT_EQ (display.passes[2].level, 0.8f);
    EXPECT_EQ (display.passes[2].id, 7); // truncated
    EXPECT_EQ (display.trails[2].count, 1);
    EXPECT_EQ (display.trails[5].count, 0);
    EXPECT_EQ (display.repaints, 1);

    // The pass has not moved, yet the trail gains a point: it grows once per tick while the pass
    // is audible, not once per change of position.
    faceplate.timerCallback();
    EXPECT_EQ (display.trails[2].count, 2);

    // The pass ends: its trail is eaten away, repainting until it has gone.
    processor.passView[2].store ({0.3f, -0.4f, 0.0f, 7.0f});
    faceplate.timerCallback();
    EXPECT_EQ (display.trails[2].count, 0);
    EXPECT_EQ (display.repaints, 3);
    faceplate.timerCallback();
    EXPECT_EQ (display.repaints, 3);
}

TEST (FaceplateTimer, ValuePopupKeepsRepaintingFor1600Ms)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());
    auto& display = faceplate.display;

    display.showValue ("MIX", "40 %", 0.4f);

    // Frames shown at chosen moments of the millisecond counter, the pop-up set at 10,000 ms.
    display.popupTime = 10000;
    // The limit is exclusive: an age of 1599 ms still repaints and 1600 does not.
    const std::pair<juce::uint32, int> agesAndRepaints[] = {
        {0, 1}, {1500, 1}, {1599, 1}, {1600, 0}, {60000, 0}};
    for (const auto& [age, repaints] : agesAndRepaints)
    {
        display.repaints = 0;
        faceplate.tick (10000 + age, 0.0);
        EXPECT_EQ (display.repaints, repaints) << age;
    }
}

TEST (FaceplateTimer, PadGlowsWhileHeldAndHopsOnlyDuringAnAttack)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());
    auto& pad = faceplate.pad;
    EXPECT_FALSE (pad.lit);

    // The parameter alone lights the pad; without an attack the hop and the beat phase stay at
    // zero.
    setPlain (processor, "trigger", 1.0f); // held, host stopped, no attack yet
    faceplate.timerCallback();
    EXPECT_TRUE (pad.lit);
    EXPECT_EQ (pad.hop, 0);
    EXPECT_EQ (pad.beatPhase, 0.0);

    // The engine reports an attack: the phase runs from the previous tick at the tempo.
    processor.attackActive = 1;
    processor.displayTempo = 120.0;
    // Sets the previous tick by hand: 250 ms at 120 beats per minute is 250 * 120 / 60000 = 0.5 of
    // a beat.
    pad.lastTick = 1000.0;
    faceplate.tick (0, 1250.0); // half a beat at 120 BPM later
    EXPECT_TRUE (pad.lit);
    EXPECT_NEAR (pad.beatPhase, 0.5, 1e-12);
    EXPECT_EQ (pad.hop, Pad::hopForPhase (pad.beatPhase));
    // Guards the comparison above, which would also hold if both hops were zero.
    EXPECT_GE (Pad::hopForPhase (0.5), 7);

    processor.attackActive = 0;
    setPlain (processor, "trigger", 0.0f);
    faceplate.timerCallback();
    EXPECT_FALSE (pad.lit);
    EXPECT_EQ (pad.hop, 0);
}

TEST (Faceplate, AnAttackRunningAtOpeningLightsTheLightAtOnce)
{
    VelnProcessor processor;
    // Set before the faceplate exists, and no tick follows, so construction itself has to read the
    // attack state.
    processor.attackActive = 1;
    Faceplate faceplate (processor, makeFaceplateSpec());
    EXPECT_TRUE (faceplate.ledLit);
    EXPECT_TRUE (faceplate.display.active);
    EXPECT_TRUE (faceplate.pad.lit);
}

TEST (Faceplate, BackgroundIsCachedPerScaleAndDroppedByLayout)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());
    // Nothing is rendered until the first paint, when the display scale is known.
    EXPECT_FALSE (faceplate.background.image.isValid());

    const auto first = snapshot (faceplate, 1.0f);
    auto& bg = faceplate.background;
    EXPECT_EQ (bg.image.getWidth(), 900);
    EXPECT_EQ (bg.image.getHeight(), 490);
    // Copying a juce::Image shares its pixels, and == asks whether two images share them, not
    // whether they look alike. Holding this copy also keeps the first image alive, so a rebuilt
    // one cannot take its address and pass for it.
    const auto cached = bg.image;

    snapshot (faceplate, 1.0f);
    EXPECT_TRUE (bg.image == cached); // the same image, blitted again

    // One image is kept at a time, so painting at 2 replaces the one made for 1.
    snapshot (faceplate, 2.0f);
    EXPECT_EQ (bg.image.getWidth(), 1800);
    EXPECT_EQ (bg.image.getHeight(), 980);
    EXPECT_FLOAT_EQ (bg.scale, 2.0f);

    // Back at scale 1 the rebuilt panel is the same picture, grain and all.
    const auto again = snapshot (faceplate, 1.0f);
    EXPECT_FALSE (bg.image == cached);
    // Compares a grid of 70 rows by 180 columns, 12,600 pixels, and stops at the first difference.
    for (int y = 0; y < 490; y += 7)
        for (int x = 0; x < 900; x += 5)
            ASSERT_EQ (first.getPixelAt (x, y), again.getPixelAt (x, y)) << x << ", " << y;

    // The size has not changed, yet the call alone must drop the image.
    faceplate.resized();
    EXPECT_FALSE (bg.image.isValid());

    // Outside the panel's rounded corner lies the window's dark surround.
    EXPECT_EQ (first.getPixelAt (1, 1), juce::Colour (0xff0d0e10));
}

TEST (Faceplate, ActivityLightShowsTheAttackState)
{
    VelnProcessor processor;
    Faceplate faceplate (processor, makeFaceplateSpec());
    const auto x = juce::roundToInt (faceplate.ledCentre.x), y = juce::roundToInt (faceplate.ledCentre.y);

    const auto dark = snapshot (faceplate, 1.0f).getPixelAt (x, y);
    EXPECT_EQ (dark, juce::Colour (0xff3e1d1c));

    processor.attackActive = 1;
    faceplate.timerCallback();
    const auto lit = snapshot (faceplate, 1.0f).getPixelAt (x, y);
    // Limits rather than an exact colour, as the highlight blends into the red. They still exclude
    // both the unlit colour, whose red is 62, and plain white.
    EXPECT_GT (lit.getRed(), 230); // the accent red under its white highlight
    EXPECT_LT (lit.getGreen(), 200);
}

TEST (PanelGrain, FollowsItsGeneratorRowByRow)
{
    const auto grain = makePanelGrain (888, 478);
    ASSERT_EQ (grain.getWidth(), 888);
    ASSERT_EQ (grain.getHeight(), 478);

    // The generator stepped here, one step per pixel, rows first.
    juce::uint32 a = 0x2545F491u;
    juce::Image::BitmapData pixels (grain, juce::Image::BitmapData::readOnly);
    int whites = 0, checked = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 888; ++x)
        {
            // The generator steps before the first pixel is read, and relies on unsigned 32-bit
            // arithmetic wrapping round.
            a = a * 1664525u + 1013904223u;
            // Eight bits of the state become k from 0 to 1; its distance from the middle sets the
            // opacity and its side the colour, white above and black below. A byte of 200 gives k
            // = 0.784 and alpha 7 in white; the most either side reaches is 12, from 12.75 cut
            // down.
            const auto k = (double)((a >> 9) & 255u) / 255.0;
            const auto alpha = (int)(std::abs (k - 0.5) * 25.5);
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            ASSERT_EQ ((int)p->getAlpha(), alpha) << x << ", " << y;
            ASSERT_EQ ((int)p->getRed(), k > 0.5 ? alpha : 0) << x << ", " << y; // premultiplied
            whites += k > 0.5 ? 1 : 0;
            ++checked;
        }
    // Of the 2,664 pixels checked, between 888 and 1,776 must be white, so a grain that only
    // lightens or only darkens fails.
    EXPECT_GT (whites, checked / 3); // both kinds occur
    EXPECT_LT (whites, 2 * checked / 3);

    // A second call starts from the seed again, so a rebuilt background carries the same grain.
    EXPECT_TRUE (makePanelGrain (888, 478).getPixelAt (400, 300) == grain.getPixelAt (400, 300));
}

TEST (Faceplate, DestructorTakesTheLookAndFeelOffFirst)
{
    VelnProcessor processor;
    // Starts as true, so the test also fails if the display's destructor never writes to it.
    // Declared outside the block because that destructor runs as the block ends.
    bool sawIt = true;
    {
        Faceplate faceplate (processor, makeFaceplateSpec());
        EXPECT_EQ (&faceplate.display.getLookAndFeel(), &faceplate.lookAndFeel);
        faceplate.display.sawFaceplateLookAndFeelOnExit = &sawIt;
    }
    EXPECT_FALSE (sawIt);
}
