#include "../engine/SoundMeasures.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace testutil;

// What only the processor knows about, played against a running attack: the host starting inside
// a pass, Continuous and Attack Hold switched on or off, the host's Bypass. The meter is the peak
// after a 9 kHz high-pass over the 20 ms after the change, on a 1 kHz sine at -12 dBFS; a hard
// step of it reads about -23 dBFS. The reference is the louder of the renders without the change
// (the old state throughout, the new one throughout) and a clean 10 ms crossfade: the input faded
// in along a straight line from the change.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int64_t renderLength = 288 * blockSize; // about 3 s, whole blocks
constexpr int64_t window = 960;                   // 20 ms
constexpr double minus12dBFS = 0.25118864;

struct Stereo
{
    std::vector<float> left, right;
};

/** The host before each block: playing or not, from which beat, bypassed or not. */
struct HostState
{
    bool playing = true;
    double beat = 0.0;
    bool bypassed = false;
};

/** The processor's defaults without air noise (whose own high end would hide a click), a 1 kHz
    sine in blocks of 512 at 120 bpm. `before` may change parameters and the host before each
    block; it gets the block's first sample. */
Stereo play (const std::function<void (VelnProcessor&, HostState&, int64_t)>& before)
{
    VelnProcessor p;
    setRaw (p, "air", 0.0f);
    p.prepareToPlay (sampleRate, blockSize);

    FakePlayHead head;
    head.info.setBpm (120.0);
    head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
    p.setPlayHead (&head);

    const auto input = sound::sine ((size_t)renderLength, sampleRate, 1000.0, minus12dBFS);
    Stereo out{input, input};

    HostState host;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int64_t start = 0; start < renderLength; start += blockSize)
    {
        before (p, host, start);
        head.info.setIsPlaying (host.playing);
        head.info.setPpqPosition (host.beat);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, blockSize);
        if (host.bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), blockSize, out.left.begin() + start);
        std::copy_n (buffer.getReadPointer (1), blockSize, out.right.begin() + start);

        if (host.playing)
            host.beat += blockSize / 24000.0;
    }

    p.setPlayHead (nullptr);
    return out;
}

double clickDb (const Stereo& s, int64_t from)
{
    const auto to = (size_t)(from + window);
    return std::max (sound::highPassedPeakDb (s.left, sampleRate, (size_t)from, to),
                     sound::highPassedPeakDb (s.right, sampleRate, (size_t)from, to));
}

/** The first block boundary at or after a beat of a host that plays from beat 0. */
int64_t blockAt (double beat)
{
    const auto sample = (int64_t)std::ceil (beat * 24000.0);
    return (sample + blockSize - 1) / blockSize * blockSize;
}
} // namespace

TEST (TransportClick, NoHostOrPadChangeDuringAnAttackClicks)
{
    using Setup = std::function<void (VelnProcessor&, HostState&)>;
    struct Case
    {
        const char* name;
        double beat;
        Setup initial, change;
        int64_t thenAfter = 0; // > 0: `then` follows the change so many samples later, measured there
        Setup then = [] (VelnProcessor&, HostState&) {};
    };

    auto none = [] (VelnProcessor&, HostState&) {};
    auto padOnly = [] (VelnProcessor& p, HostState&) { setRaw (p, "continuous", 0.0f); };

    const Case cases[] = {
        {"Continuous switched on", 4.4, padOnly,
         [] (VelnProcessor& p, HostState&) { setRaw (p, "continuous", 1.0f); }},
        {"Continuous switched off", 4.4, none, padOnly},
        {"Attack Hold pressed", 4.4, padOnly,
         [] (VelnProcessor& p, HostState&) { setRaw (p, "trigger", 1.0f); }},
        {"Attack Hold released", 4.4,
         [] (VelnProcessor& p, HostState&)
         {
             setRaw (p, "continuous", 0.0f);
             setRaw (p, "trigger", 1.0f);
         },
         padOnly},
        {"Host stops", 4.4, none, [] (VelnProcessor&, HostState& h) { h.playing = false; }},
        {"Bypass on", 4.4, none, [] (VelnProcessor&, HostState& h) { h.bypassed = true; }},
        {"Bypass for 0.1 s", 4.4, none, [] (VelnProcessor&, HostState& h) { h.bypassed = true; },
         10 * blockSize, [] (VelnProcessor&, HostState& h) { h.bypassed = false; }},
        {"Bypass off", 4.4, [] (VelnProcessor&, HostState& h) { h.bypassed = true; },
         [] (VelnProcessor&, HostState& h) { h.bypassed = false; }},
    };

    for (const auto& c : cases)
    {
        const int64_t at = blockAt (c.beat);
        enum Mode
        {
            oldThroughout,
            changed,
            newThroughout
        };
        auto render = [&] (Mode mode)
        {
            return play (
                [&] (VelnProcessor& p, HostState& h, int64_t start)
                {
                    if (start == 0)
                        c.initial (p, h);
                    if ((mode == changed && start == at) || (mode == newThroughout && start == 0))
                        c.change (p, h);
                    if (c.thenAfter > 0 && ((mode == changed && start == at + c.thenAfter) ||
                                            (mode == newThroughout && start == 0)))
                        c.then (p, h);
                });
        };

        const int64_t measured = at + c.thenAfter;
        const double oldState = clickDb (render (oldThroughout), measured);
        const double newState = clickDb (render (newThroughout), measured);
        const double reference = std::max (
            {oldState, newState, sound::linearFadeInPeakDb (sampleRate, minus12dBFS, (size_t)window)});
        EXPECT_LE (clickDb (render (changed), measured), reference + 6.0)
            << c.name << ": without the change " << oldState << " and " << newState << " dBFS";
    }
}

TEST (TransportClick, PlaybackThatStartsInsideAPassFadesItIn)
{
    // Stopped at beat 4.333 for a while (the input runs into the delay line), then playing with
    // Continuous on: the pass closest to 4.3333 began a quarter of a beat earlier. Against the
    // same pass when the host has been playing all along.
    const int64_t at = 12 * blockSize;
    const double startBeat = 4.333;

    const auto started = play (
        [&] (VelnProcessor&, HostState& h, int64_t start)
        {
            if (start == 0)
            {
                h.playing = false;
                h.beat = startBeat;
            }
            if (start == at)
                h.playing = true;
        });
    const auto playingAllAlong = play (
        [&] (VelnProcessor&, HostState& h, int64_t start)
        {
            if (start == 0)
                h.beat = startBeat - (double)at / 24000.0;
        });

    const double reference = std::max (clickDb (playingAllAlong, at),
                                       sound::linearFadeInPeakDb (sampleRate, minus12dBFS, (size_t)window));
    EXPECT_LE (clickDb (started, at), reference + 6.0);
}
