// The whole window as a host would show it, driven by a processor that plays real blocks, so
// the display's passes, the status strip, the pad and the activity light show live values.

#include "FaceplateSnapshots.h"

#include "Display.h"
#include "VelnFaceplate.h"
#include "VelnProcessor.h"

#include <cstdio>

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

bool savePicture (Window& window, const juce::File& folder, const juce::String& name, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)window.getWidth() * scale),
                       juce::roundToInt ((float)window.getHeight() * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        window.paintEntireComponent (g, false);
    }

    const auto file = folder.getChildFile (name + "@" + juce::String ((int)scale) + "x.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk() && png.writeImageToStream (image, out))
        return true;

    std::fprintf (stderr, "veln-snapshot: cannot write '%s'\n", file.getFullPathName().toRawUTF8());
    return false;
}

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

void setPlain (VelnProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

int snapshotFaceplate (const juce::File& folder)
{
    int written = 0;
    auto save = [&] (Window& window, const juce::String& name)
    {
        for (auto scale : {1.0f, 2.0f})
        {
            if (!savePicture (window, folder, name, scale))
                return false;
            ++written;
        }
        return true;
    };

    // A freshly opened window: defaults, no host yet.
    {
        VelnProcessor processor;
        Window window (processor, makeFaceplateSpec());
        if (!save (window, "window-idle"))
            return -1;

        // The pad held with the host stopped: it glows but does not hop.
        window.pad.onPress (true);
        window.timerCallback();
        if (!save (window, "window-hold"))
            return -1;
        window.pad.onPress (false);
    }

    // A Whirlwind held by MIDI while the host plays: passes circle the head.
    {
        VelnProcessor processor;
        PlayingHost host;
        processor.setPlayHead (&host);
        processor.prepareToPlay (sampleRate, blockSize);
        setPlain (processor, "continuous", 0.0f);
        setPlain (processor, "rate", 3.0f); // 1/16

        Window window (processor, makeFaceplateSpec());
        play (processor, host, window, 1.3, 62);
        if (!save (window, "window-attack"))
            return -1;

        // Turning a knob opens the value pop-up over the passes.
        setPlain (processor, "intensity", -3.0f);
        window.knobs[1]->publishReadout();
        window.timerCallback();
        if (!save (window, "window-popup"))
            return -1;

        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    return written;
}
