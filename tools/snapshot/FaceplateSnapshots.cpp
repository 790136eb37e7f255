// The whole window as a host would show it, driven by a processor that plays real blocks, so
// the display's passes, the status strip, the pad and the activity light show live values.

#include "FaceplateSnapshots.h"

#include "Display.h"
#include "VelnFaceplate.h"
#include "VelnProcessor.h"

namespace
{
using Window = VelnFaceplate<VelnProcessor, Display>;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double tempo = 120.0;

/** A host that plays from the start of its timeline at a steady tempo. */
struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        info.setPpqPosition ((double)position * tempo / (60.0 * sampleRate));
        return info;
    }

    int64_t position = 0;
    bool playing = true;
};

/** Plays noise through the processor for the given time, with the window's timer ticking
    every 16 ms of audio as it would in a host. The MIDI note, if any, starts on the first
    block and is held. */
void play (VelnProcessor& processor, PlayingHost& host, Window& window, double seconds, int heldNote)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    const auto blocksPerTick = juce::roundToInt (0.016 * sampleRate / blockSize);
    const auto blocks = juce::roundToInt (seconds * sampleRate / blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.25f * (random.nextFloat() - 0.5f));

        midi.clear();
        if (b == 0 && heldNote >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, heldNote, (juce::uint8)127), 0);

        processor.processBlock (buffer, midi);
        host.position += blockSize;

        if (b % blocksPerTick == blocksPerTick - 1)
            window.timerCallback();
    }
}

/** A window at the standard size whatever size the user chose: its size settings are a file
    that does not exist. */
juce::File noWindowSettings()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNonexistentChildFile ("veln-snapshot-window", ".settings", false);
}
} // namespace

void snapshotFaceplate (Snapshotter& out)
{
    // A freshly opened window: defaults, no host yet.
    {
        VelnProcessor processor;
        Window window (processor, makeFaceplateSpec(), noWindowSettings());
        out.save ("window-idle", window);

        // The pad held with the host stopped: it glows but does not hop.
        window.pad.onPress (true);
        window.timerCallback();
        out.save ("window-hold", window);
        window.pad.onPress (false);
    }

    // The keyboard's focus mark on each kind of control. Only a window on the screen has the
    // keyboard focus, so these need a display (the tool runs under xvfb-run).
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        VelnProcessor processor;
        Window window (processor, makeFaceplateSpec(), noWindowSettings());
        window.addToDesktop (0);
        window.setVisible (true);

        const std::pair<const char*, juce::Component*> focused[] = {
            {"window-focus-preset", &window.presetBar.namePart},
            {"window-focus-attack", &window.attackButtons},
            {"window-focus-pad", &window.pad},
            {"window-focus-switch", &window.continuousSwitch.button},
            {"window-focus-knob", &window.knobs[1]->slider},
        };
        for (const auto& [name, control] : focused)
        {
            control->grabKeyboardFocus();
            if (control->hasKeyboardFocus (false))
                out.save (name, window);
        }
        window.removeFromDesktop();
    }

    // A Whirlwind held by MIDI while the host plays: passes circle the head.
    {
        VelnProcessor processor;
        PlayingHost host;
        processor.setPlayHead (&host);
        processor.prepareToPlay (sampleRate, blockSize);
        setPlain (processor.parameters, "continuous", 0.0f);
        setPlain (processor.parameters, "rate", 3.0f); // 1/16

        Window window (processor, makeFaceplateSpec(), noWindowSettings());
        play (processor, host, window, 1.3, 62);
        out.save ("window-attack", window);

        // The sizes a user may choose besides the standard one.
        for (auto percent : {75, 150, 200})
        {
            window.setWindowSize (percent);
            out.save ("window-size-" + juce::String (percent), window);
        }
        window.setWindowSize (100);

        // Turning a knob opens the value pop-up over the passes.
        setPlain (processor.parameters, "intensity", -3.0f);
        window.knobs[1]->publishReadout();
        window.timerCallback();
        out.save ("window-popup", window);

        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }
}
