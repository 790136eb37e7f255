// veln-snapshot: draws each part of the window into PNG files, at display scale 1 and 2, so the
// drawing can be checked by eye without a host. Usage: veln-snapshot [output folder]

#include "ChoiceButtons.h"
#include "Display.h"
#include "FaceplateSnapshots.h"
#include "Knob.h"
#include "Pad.h"
#include "Palette.h"
#include "PresetSnapshots.h"
#include "PrivateHome.h"
#include "Snapshotter.h"
#include "Switch.h"
#include "VelnLookAndFeel.h"
#include "VelnProcessor.h"
#include "WindowManagerAtoms.h"

#include <cmath>
#include <cstdio>

namespace
{
// Saves one knob at three values and another at zero. Both lie at the stage's origin and overlap,
// which does no harm because each picture paints a single component. They leave the stage when
// they are destroyed at the end of the function.
void snapshotKnobs (Snapshotter& out, VelnProcessor& processor, juce::Component& stage)
{
    Knob knob (processor.parameters, "intensity", "INTENSITY", {});
    stage.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 84, 96);

    // The middle value is half-way between the two ends: (-12 + 6) / 2 = -3.
    for (auto [name, value] : {std::pair{"min", -12.0f}, std::pair{"mid", -3.0f}, std::pair{"max", 6.0f}})
    {
        setPlain (processor.parameters, "intensity", value);
        out.save (juce::String ("knob-") + name, knob);
    }

    Knob lowHold (processor.parameters, "lowHold", "LOW HOLD", {});
    stage.addAndMakeVisible (lowHold);
    lowHold.setBounds (0, 0, 84, 96);
    setPlain (processor.parameters, "lowHold", 0.0f);
    out.save ("knob-off", lowHold);
}

// Saves each row of buttons and the switch at a fixed size. The controls are bound to the
// processor's parameters, so apart from the last picture they show whatever values the processor
// holds on entry.
void snapshotChoices (Snapshotter& out, VelnProcessor& processor, juce::Component& stage)
{
    auto& state = processor.parameters;
    ChoiceButtons attack (*state.getParameter ("attack"), {"BLADE", "SHURIKEN", "WHIRLWIND", "GRAZE"}, 2);
    ChoiceButtons rate (*state.getParameter ("rate"), {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}, 6);
    ChoiceButtons blend (*state.getParameter ("blend"), {"SLICE", "DUCK", "LAYER"}, 3);
    ChoiceButtons output (*state.getParameter ("output"), {"SPEAKERS", "PHONES"}, 2);
    ChoiceButtons autoAttack (*state.getParameter ("auto"), {"OFF", "4 BARS", "8 BARS"}, 3);
    Switch continuous (state, "continuous", "CONTINUOUS", {});

    for (auto* c :
         std::initializer_list<juce::Component*>{&attack, &rate, &blend, &output, &autoAttack, &continuous})
        stage.addAndMakeVisible (c);

    attack.setBounds (0, 0, 298, 69);
    rate.setBounds (0, 0, 298, 32);
    blend.setBounds (0, 0, 298, 32);
    // The shared row: the spare room split evenly, as the faceplate does.
    const auto outputWidth =
        output.getIdealWidth() + (288 - autoAttack.getIdealWidth() - output.getIdealWidth()) / 2;
    // With ideal widths of 160 for the output row and 100 for the other, 28 of the 288 are spare,
    // so the rows get 174 and 114. An odd spare pixel goes to the second row, since the division
    // rounds down and that row takes what is left.
    output.setBounds (0, 0, outputWidth, 32);
    autoAttack.setBounds (0, 0, 288 - outputWidth, 32);
    continuous.setBounds (0, 0, 120, 38);

    out.save ("choices-attack", attack);
    out.save ("choices-rate", rate);
    out.save ("choices-blend", blend);
    out.save ("choices-output", output);
    out.save ("choices-auto", autoAttack);
    // Nothing has set this parameter yet, so the picture relies on the switch being on by default.
    out.save ("switch-on", continuous);
    setPlain (state, "continuous", 0.0f);
    out.save ("switch-off", continuous);
}

// Sets the pad's fields directly and passes the hover state to its paint method, so neither a
// mouse nor a running timer is needed. That is why it uses the save overload that takes a drawing
// function.
void snapshotPad (Snapshotter& out)
{
    Pad pad;
    pad.setBounds (0, 0, 220, 250);

    struct State
    {
        const char* name;
        bool hovered, pressed, lit;
        int hop;
    };
    // The pressed state is also hovered and lit, as when a mouse button is held down over the pad.
    // The hop rows differ from the plain lit one only in the last number.
    const State states[] = {{"pad-idle", false, false, false, 0},    {"pad-hovered", true, false, false, 0},
                            {"pad-pressed", true, true, true, 0},    {"pad-lit", false, false, true, 0},
                            {"pad-lit-hop4", false, false, true, 4}, {"pad-lit-hop8", false, false, true, 8}};

    for (const auto& s : states)
    {
        pad.pressed = s.pressed;
        pad.lit = s.lit;
        pad.hop = s.hop;
        for (auto scale : snapshotScales)
            out.save (s.name, pad.getWidth(), pad.getHeight(), scale,
                      [&pad, &s] (juce::Graphics& g) { pad.paintWithHover (g, s.hovered); });
    }
}

/** Feeds the display a few ticks of made-up passes: one crossing in front from left to right,
    one circling the head, one that just ended and is being eaten away. */
void feedPasses (Display& display, int ticks)
{
    const auto pi = juce::MathConstants<float>::pi;
    // The trails build up from one tick to the next, so the positions are stepped through in order
    // rather than set once.
    for (int t = 0; t < ticks; ++t)
    {
        // With 24 ticks the last t is 23 and u is about 0.77, so the crossing pass stops at x =
        // 0.48, short of its end at 0.9.
        const auto u = (float)t / 30.0f;
        display.passes[0] = {-0.9f + 1.8f * u, 0.25f, 0.5f + 0.5f * std::sin (pi * u), 41};
        // At u = 0.77 this is about 0.54 of a turn, so the circling pass has gone just over
        // half-way round.
        const auto a = 2.0f * pi * u * 0.7f;
        display.passes[1] = {0.45f * std::sin (a), 0.45f * std::cos (a), 0.7f, 42};
        // With 24 ticks this pass moves for t = 0 to 20 and is zeroed for the last three. It keeps
        // the number 40 throughout, so what remains is still the trail of the same pass.
        display.passes[2] = t < ticks - 3
                                ? DisplayPass{0.6f - 0.05f * (float)t, -0.3f - 0.02f * (float)t, 0.6f, 40}
                                : DisplayPass{0.0f, 0.0f, 0.0f, 40};
        // Called once per tick, after all three passes are in place, so that their trails advance
        // together.
        display.updateTrails();
    }
}

// Builds one display up step by step: the idle picture has to come before any passes are fed, and
// the pop-ups are drawn over the passes left from the picture before.
void snapshotDisplay (Snapshotter& out)
{
    Display display;
    display.setBounds (0, 0, 298, 297);
    display.tempoText = "INT  120.0 BPM";
    display.patternText = "Graze  1/8T";
    out.save ("display-idle", display);

    feedPasses (display, 24);
    display.active = true;
    display.tempoText = "SYNC 128.0 BPM";
    display.patternText = "Whirlwind  1/16";
    out.save ("display-passes", display);

    display.showValue ("INTENSITY", "6.0 dB", 1.0f);
    out.save ("display-popup", display);
    display.showValue ("MIX", "40 %", 0.4f);
    // Moving the stored time back takes the place of waiting, so the fade can be drawn at once.
    display.popupTime -= 1350; // half-way through the fade
    out.save ("display-popup-fading", display);
}

// Calls the look and feel's drawing methods directly, so no menu or tooltip window has to be
// opened.
void snapshotMenusAndTips (Snapshotter& out, VelnLookAndFeel& lnf)
{
    for (auto scale : snapshotScales)
    {
        out.save ("menu", 220, 4 + 24 * 5 + 9 + 24 + 4, scale,
                  [&lnf] (juce::Graphics& g)
                  {
                      // Must match the size passed to save above, or the background would not fit
                      // the picture.
                      const auto w = 220, h = 4 + 24 * 5 + 9 + 24 + 4;
                      lnf.drawPopupMenuBackground (g, w, h);
                      // y is the top of the next row. The rows start at 4, 28, 52, 76 (the 9 pixel
                      // separator), 85 and 109.
                      int y = 4;
                      lnf.drawPopupMenuSectionHeader (g, {4, y, w - 8, 24}, "FACTORY");
                      y += 24;
                      // The five flags are separator, active, highlighted, ticked and has-submenu,
                      // so this row is active and ticked.
                      lnf.drawPopupMenuItem (g, {4, y, w - 8, 24}, false, true, false, true, false, "Init",
                                             {}, nullptr, nullptr);
                      y += 24;
                      lnf.drawPopupMenuItem (g, {4, y, w - 8, 24}, false, true, true, false, false,
                                             "Highlighted item", {}, nullptr, nullptr);
                      y += 24;
                      lnf.drawPopupMenuItem (g, {4, y, w - 8, 9}, true, true, false, false, false, {}, {},
                                             nullptr, nullptr);
                      y += 9;
                      // Passed as highlighted although it is inactive, to show how the two states
                      // look together.
                      lnf.drawPopupMenuItem (g, {4, y, w - 8, 24}, false, false, true, false, false,
                                             "Inactive item", {}, nullptr, nullptr);
                      y += 24;
                      lnf.drawPopupMenuItem (g, {4, y, w - 8, 24}, false, true, false, false, false,
                                             "A preset with a very long name that runs out", {}, nullptr,
                                             nullptr);
                  });

        const juce::String tip ("Dry/wet: 0% is the original sound, 100% the full effect (default). Outside "
                                "attacks the sound is never changed.");
        // The look and feel chooses the size from the text, and the picture takes that width and
        // height. The position is not used, since the tip is drawn from the origin.
        const auto bounds = lnf.getTooltipBounds (tip, {10, 10}, {0, 0, 900, 490});
        out.save ("tooltip", bounds.getWidth(), bounds.getHeight(), scale,
                  [&] (juce::Graphics& g)
                  { lnf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight()); });
    }
}
} // namespace

// Returns 1 when the private home or the output folder cannot be made, or when any picture could
// not be written, so a script can rely on the exit code.
int main (int argc, char** argv)
{
    // Before anything asks for the home folder; removed last, after every window is gone.
    const PrivateHome home;
    if (!home.isReady())
    {
        std::fprintf (stderr, "veln-snapshot: cannot make a private home folder\n");
        return 1;
    }

    // Comes after the private home is made, because connecting to the X server may need the
    // authority file set there.
    createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    Snapshotter out;
    // An absolute argument is used as it stands; a relative one is taken from the current folder.
    out.folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");
    if (!out.folder.createDirectory())
    {
        std::fprintf (stderr, "veln-snapshot: cannot create '%s'\n",
                      out.folder.getFullPathName().toRawUTF8());
        return 1;
    }

    {
        // The look and feel is declared first so that it outlives the stage that uses it. The
        // block ends before the whole-window pictures, which make processors of their own.
        VelnLookAndFeel lnf;
        VelnProcessor processor;

        // Every part is shown inside a stage that carries the look and feel, as the faceplate does.
        juce::Component stage;
        stage.setLookAndFeel (&lnf);
        stage.setBounds (0, 0, 900, 490);

        snapshotKnobs (out, processor, stage);
        snapshotChoices (out, processor, stage);
        stage.removeAllChildren();

        snapshotPad (out);
        snapshotDisplay (out);
        snapshotMenusAndTips (out, lnf);

        // JUCE expects no component to refer to a look and feel when it is deleted, so the stage
        // lets go of it first.
        stage.setLookAndFeel (nullptr);
    }

    snapshotFaceplate (out);
    snapshotPresets (out);

    std::printf ("veln-snapshot: %d pictures in %s\n", out.written, out.folder.getFullPathName().toRawUTF8());
    // One failed picture does not stop the others; it only shows here, in the exit code.
    return out.failed ? 1 : 0;
}
