#pragma once

#include "CachedLayer.h"
#include "ChoiceButtons.h"
#include "Drawing.h"
#include "FaceplateContent.h"
#include "FactoryPresets.h"
#include "Knob.h"
#include "Pad.h"
#include "Palette.h"
#include "PresetBar.h"
#include "Switch.h"
#include "VelnFaceplateLayout.h"
#include "VelnFaceplatePanel.h"
#include "VelnFaceplateSpec.h"
#include "VelnFonts.h"
#include "VelnLookAndFeel.h"
#include "WindowSize.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>

/** The plug-in window: a 900 × 490 faceplate that owns every control, draws its static panel
    once into a cached image, and runs a 16 ms timer that carries the engine's published state
    (tempo, attack activity, pass positions) to the screen, the pad and an activity light.

    Everything sits on `content`, laid out at the designed size and scaled as a whole to the
    window size the user chose from the panel's context menu (75 % to 200 %, kept for the user
    in a settings file); the host's or the desktop's scale applies on top, and every cached
    drawing follows the physical pixel scale that results.

    Processor: an AudioProcessor with `parameters`, `presetState` and the published values
    `attackActive`, `playingAttack`, `hostSync`, `displayTempo` and `passView`. Screen: the pass
    display, with `active`, `hostSync`, `tempoText`, `patternText`, `passes`, `updateTrails`,
    `showValue`, `popupTitle` and `popupTime`. What the window says and which parameters it
    drives come from its VelnFaceplateSpec. */
template<typename Processor, typename Screen>
class VelnFaceplate : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** An empty settings file means the user's own (see WindowSize). */
    VelnFaceplate (Processor& p, VelnFaceplateSpec s, juce::File windowSettingsFile = {})
        : juce::AudioProcessorEditor (p)
        , processor (p)
        , spec (std::move (s))
        , attackButtons (choiceParameter (spec.attack), spec.attack.choices, 2)
        , rateButtons (choiceParameter (spec.rate), spec.rate.choices, spec.rate.choices.size())
        , blendButtons (choiceParameter (spec.blend), spec.blend.choices, spec.blend.choices.size())
        , outputButtons (choiceParameter (spec.output), spec.output.choices, spec.output.choices.size())
        , autoButtons (choiceParameter (spec.autoAttack), spec.autoAttack.choices,
                       spec.autoAttack.choices.size())
        , mixKnob (processor.parameters, spec.mix.paramID, spec.mix.label, spec.mix.tooltip)
        , continuousSwitch (processor.parameters, spec.continuousID, "CONTINUOUS", spec.continuousTooltip)
        , presetBar (processor.presetState) // the per-user preset folder
        , tooltipWindow (&content, 600)     // on the content, so tips grow with the window
        , windowSettings (windowSettingsFile != juce::File() ? windowSettingsFile
                                                             : WindowSize::settingsFile (processor.getName()))
    {
        lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, Palette::panel);
        lookAndFeel.setColour (juce::TooltipWindow::backgroundColourId, Palette::well);
        lookAndFeel.setColour (juce::TooltipWindow::textColourId, Palette::text);
        lookAndFeel.setColour (juce::TooltipWindow::outlineColourId, Palette::muted);

        pad.setTooltip (spec.padTooltip);
        pad.setHelpText (spec.padTooltip);
        pad.setTitle (processor.parameters.getParameter (spec.triggerID)->getName (64));
        setLookAndFeel (&lookAndFeel);

        // The first window a user opens fills the preset menu with the factory bank.
        FactoryPresets::installInto (presetBar.store.folder);

        attackButtons.setTooltips (spec.attack.tooltips);
        rateButtons.setTooltips (spec.rate.tooltips);
        blendButtons.setTooltips (spec.blend.tooltips);
        outputButtons.setTooltips (spec.output.tooltips);
        autoButtons.setTooltips (spec.autoAttack.tooltips);

        for (const auto& k : spec.knobs)
            knobs.add (new Knob (processor.parameters, k.paramID, k.label, k.tooltip));

        auto readout = [this] (const juce::String& label, const juce::String& valueText, float normalised)
        { display.showValue (label, valueText, normalised); };
        for (auto* knob : knobs)
            knob->onReadout = readout;
        mixKnob.onReadout = readout;

        addAndMakeVisible (content);
        for (auto* group : {&attackButtons, &rateButtons, &blendButtons, &outputButtons, &autoButtons})
            content.addAndMakeVisible (group);
        for (auto* knob : knobs)
            content.addAndMakeVisible (knob);
        content.addAndMakeVisible (mixKnob);
        content.addAndMakeVisible (continuousSwitch);
        content.addAndMakeVisible (pad);
        content.addAndMakeVisible (display);
        content.addAndMakeVisible (presetBar);

        content.onPaint = [this] (juce::Graphics& g) { paintPanel (g); };
        content.onPanelPressed = [this] (const juce::MouseEvent& event)
        {
            // The panel takes the focus off the controls (and gives the window the keys, so that
            // Tab can enter the controls); a right-click offers the window sizes.
            grabKeyboardFocus();
            if (event.mods.isPopupMenu())
                showWindowSizeMenu();
        };

        // Tab visits the controls in reading order and stays in the window: the preset bar,
        // the choice groups down the right, the pad and its switch, then the knobs.
        setTitle (processor.getName());
        setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
        int order = 0;
        for (auto* c :
             std::initializer_list<juce::Component*>{&presetBar, &attackButtons, &rateButtons, &blendButtons,
                                                     &outputButtons, &autoButtons, &pad, &continuousSwitch})
            c->setExplicitFocusOrder (++order);
        for (auto* knob : knobs)
            knob->setExplicitFocusOrder (++order);
        mixKnob.setExplicitFocusOrder (++order);

        // A click on the panel gives the window itself the focus; the controls take none.
        setWantsKeyboardFocus (true);

        // The pad holds the trigger for as long as it is pressed: one gesture from press to release.
        pad.onPress = [this] (bool down)
        {
            auto* trigger = processor.parameters.getParameter (spec.triggerID);
            if (down)
            {
                trigger->beginChangeGesture();
                trigger->setValueNotifyingHost (1.0f);
            }
            else
            {
                trigger->setValueNotifyingHost (0.0f);
                trigger->endChangeGesture();
            }
        };

        ledCentre = {juce::GlyphArrangement::getStringWidth (titleFont(), spec.title) + 34.0f + 10.0f, 29.0f};

        setWindowSize (WindowSize::load (windowSettings));

        // An attack already running when the window opens lights up at once.
        timerCallback();
        startTimer (16);
    }

    ~VelnFaceplate() override
    {
        stopTimer();
        // The look and feel is a member and outlives the children, but the editor itself holds
        // on to it: let go before anything is torn down.
        setLookAndFeel (nullptr);

        // A window closed while the pad is held (by the host, or a shortcut) never sees the
        // release: end the hold and its change gesture here, or Attack Hold would stick on.
        if (pad.pressed && pad.onPress)
            pad.onPress (false);
    }

    void paint (juce::Graphics& g) override
    {
        // Only the rounding of a scaled size can leave a sliver of the window outside the
        // content: the panel's dark surround.
        g.fillAll (juce::Colour (0xff0d0e10));
    }

    /** Draws the panel behind the controls, in the content's designed coordinates. */
    void paintPanel (juce::Graphics& g)
    {
        const auto width = content.getWidth(), height = content.getHeight();
        const auto scale = physicalScaleOf (g);
        if (!background.isValidFor (width, height, scale))
        {
            background.reset (width, height, scale);
            juce::Graphics panel (background.image);
            panel.addTransform (juce::AffineTransform::scale (scale));
            drawFaceplatePanel (panel, spec, width, height, outputWidth);
        }

        background.drawAt (g, 0.0f, 0.0f);
        drawLed (g, {ledCentre.x - 3.5f, ledCentre.y - 3.5f, 7.0f, 7.0f}, ledLit);
    }

    /** Shows the window at one of the sizes on offer (a percentage of the designed size);
        other values change nothing. */
    void setWindowSize (int percent)
    {
        if (!WindowSize::isChoice (percent))
            return;

        // Rounded up, so the scaled content is never cut.
        windowSize = percent;
        const auto scale = (double)percent / 100.0;
        setSize ((int)std::ceil (FaceplateLayout::width * scale),
                 (int)std::ceil (FaceplateLayout::height * scale));
        resized(); // the content's scale changes even where the rounded size does not
    }

    /** The user's choice of size: shown at once and kept for every window opened later. */
    void chooseWindowSize (int percent)
    {
        setWindowSize (percent);
        WindowSize::save (windowSettings, percent);
    }

    /** The window sizes on offer, the current one ticked; item ids are the percentages. */
    juce::PopupMenu createWindowSizeMenu()
    {
        juce::PopupMenu menu;
        menu.setLookAndFeel (&lookAndFeel);
        menu.addSectionHeader ("WINDOW SIZE");
        for (auto percent : WindowSize::choices)
            menu.addItem (percent, juce::String (percent) + " %", true, percent == windowSize);
        return menu;
    }

    void showWindowSizeMenu()
    {
        const auto options = juce::PopupMenu::Options()
                                 .withTargetComponent (&content)
                                 .withTargetScreenArea ({juce::Desktop::getMousePosition(), {1, 1}})
                                 .withStandardItemHeight (24);

        createWindowSizeMenu().showMenuAsync (options,
                                              [window = SafePointer<VelnFaceplate> (this)] (int percent)
                                              {
                                                  if (window != nullptr && percent != 0)
                                                      window->chooseWindowSize (percent);
                                              });
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // With no control focused, Tab enters the controls at the start, Shift-Tab at the end.
        // Other keys pass on to the host.
        if (!key.isKeyCode (juce::KeyPress::tabKey) || key.getModifiers().isCtrlDown() ||
            key.getModifiers().isAltDown())
            return false;

        if (auto* focused = getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
            return false;

        const auto controls = createKeyboardFocusTraverser()->getAllComponents (this);
        if (controls.empty())
            return false;

        (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
        return true;
    }

    void resized() override
    {
        content.setTransform ({});
        content.setBounds (0, 0, FaceplateLayout::width, FaceplateLayout::height);
        content.setTransform (juce::AffineTransform::scale ((float)windowSize / 100.0f));

        outputWidth =
            FaceplateLayout::outputGroupWidth (outputButtons.getIdealWidth(), autoButtons.getIdealWidth());

        display.setBounds (24, 58, 298, 297);
        pad.setBounds (340, 52, 220, 250);
        continuousSwitch.setBounds (390, 317, 120, 38);
        presetBar.setBounds (300, 16, 360, 25);
        attackButtons.setBounds (578, 70, 298, 69);
        rateButtons.setBounds (578, 162, 298, 32);
        blendButtons.setBounds (578, 217, 298, 32);
        outputButtons.setBounds (578, 272, outputWidth, 32);
        autoButtons.setBounds (588 + outputWidth, 272, 288 - outputWidth, 32);
        for (int i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (20 + 84 * i, 374, 84, 96);
        mixKnob.setBounds (796, 374, 84, 96);

        // The captions of the shared row follow outputWidth.
        background.drop();
    }

    /** One display frame: carries the published engine state to the screen, the pad and the
        activity light, repainting only what changed. Runs every 16 ms. */
    void timerCallback() override
    {
        tick (juce::Time::getMillisecondCounter(), juce::Time::getMillisecondCounterHiRes());
    }

    /** The display frame at the given moment of the millisecond counters: the value pop-up's
        age and the pad's beat are reckoned from these, so a frame can be shown for any time. */
    void tick (juce::uint32 nowMs, double nowHiResMs)
    {
        const auto active = processor.attackActive.load() != 0;
        const auto sync = processor.hostSync.load() != 0;
        const auto tempo = processor.displayTempo.load();

        // Both prefixes are five characters, so the number never shifts.
        const auto tempoText = juce::String (sync ? "SYNC " : "INT  ") + juce::String (tempo, 1) + " BPM";
        const auto patternText = attackText (active) + "  " + parameterText (spec.rate.paramID);

        for (size_t i = 0; i < display.passes.size(); ++i)
        {
            const auto view = processor.passView[i].load();
            auto& pass = display.passes[i];
            pass.x = view.x;
            pass.y = view.y;
            pass.level = view.level;
            pass.id = (int32_t)view.id;
        }

        auto repaintDisplay = display.updateTrails();
        repaintDisplay = repaintDisplay || active != display.active || tempoText != display.tempoText ||
                         patternText != display.patternText;
        display.active = active;
        display.hostSync = sync;
        display.tempoText = tempoText;
        display.patternText = patternText;

        // Keep the value pop-up animating until it has faded out.
        if (display.popupTitle.isNotEmpty() && nowMs - display.popupTime < 1600)
            repaintDisplay = true;

        if (repaintDisplay)
            display.repaint();

        const auto holdOn = processor.parameters.getParameter (spec.triggerID)->getValue() > 0.5f;
        pad.updateBeat (active, holdOn, tempo, nowHiResMs);
        pad.tickTap();

        presetBar.tick();

        if (active != ledLit)
        {
            ledLit = active;
            content.repaint (juce::Rectangle<float> (30.0f, 30.0f)
                                 .withCentre (ledCentre)
                                 .getSmallestIntegerContainer()
                                 .getIntersection (content.getLocalBounds()));
        }
    }

    Processor& processor;
    VelnFaceplateSpec spec;
    VelnLookAndFeel lookAndFeel;
    FaceplateContent content;
    ChoiceButtons attackButtons;
    ChoiceButtons rateButtons;
    ChoiceButtons blendButtons;
    ChoiceButtons outputButtons;
    ChoiceButtons autoButtons;
    juce::OwnedArray<Knob> knobs;
    Knob mixKnob;
    Switch continuousSwitch;
    Pad pad;
    PresetBar presetBar;
    Screen display;
    juce::TooltipWindow tooltipWindow;
    CachedLayer background;
    juce::Point<float> ledCentre;
    int32_t outputWidth = 144;
    bool ledLit = false;
    int windowSize = WindowSize::standard; // percent of the designed size
    juce::File windowSettings;

private:
    juce::RangedAudioParameter& choiceParameter (const VelnFaceplateSpec::ChoiceSpec& group)
    {
        return *processor.parameters.getParameter (group.paramID);
    }

    juce::String parameterText (const char* paramID) const
    {
        return processor.parameters.getParameter (paramID)->getCurrentValueAsText();
    }

    /** The attack type the status strip names: the one playing during an attack (a MIDI note
        plays its own type), otherwise the parameter's. */
    juce::String attackText (bool active) const
    {
        auto* attack = processor.parameters.getParameter (spec.attack.paramID);
        if (!active)
            return attack->getCurrentValueAsText();

        return attack->getText (attack->convertTo0to1 ((float)choiceIndex (processor.playingAttack.load())),
                                0);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnFaceplate)
};
