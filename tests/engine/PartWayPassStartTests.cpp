#include "EngineTestSupport.h"
#include "SoundMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// A pass can begin part-way through its path: a change of Rate, Length, Sharpness or tempo
// places the next grid line so that its pass should already have started, and a host that jumps
// or starts playing lands inside a pass. Such a pass must come in without a click. The meter is
// the peak after a 9 kHz high-pass over the 20 ms after the change, on a 1 kHz sine at -12 dBFS:
// a hard step of it reads about -23 dBFS. The reference is the loudest of the renders without
// the change (the old setting throughout, the new one throughout) and of a clean 10 ms linear
// crossfade: a change may bring in the new setting's own sound, but no more.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double samplesPerBeatAt120 = 24000.0;
constexpr double minus12dBFS = 0.25118864;
constexpr double noJump = std::numeric_limits<double>::quiet_NaN();
constexpr int64_t renderLength = 6 * 24000;
constexpr int64_t window = 960; // 20 ms

struct Stereo
{
    std::vector<float> left, right;
};

/** What happens at the change: the settings become `after`, the host's tempo `bpmAfter`, and, when
    `jumpTo` is a number, the host's position jumps there. */
struct Change
{
    EngineSettings after;
    double bpmAfter = 120.0;
    double jumpTo = noJump;
};

/** A 1 kHz sine at -12 dBFS through an attack held from the first sample (as Continuous holds
    it), the host playing from beat 0 at 120 bpm, the change made at `changeSample`. */
Stereo play (const EngineSettings& before, const Change& change, int64_t changeSample)
{
    EngineDriver driver (sampleRate, 512);
    driver.settings = before;
    driver.host.bpm = 120.0;
    driver.host.startPpq = 0.0;

    Stereo out;
    out.left = sound::sine ((size_t)renderLength, sampleRate, 1000.0, minus12dBFS);
    out.right = out.left;

    std::vector<float> left (out.left.begin(), out.left.begin() + changeSample);
    std::vector<float> right (left);
    driver.run (left, right, {{0, true}});

    const double beatAtChange = (double)changeSample / samplesPerBeatAt120;
    const double beatAfter = std::isnan (change.jumpTo) ? beatAtChange : change.jumpTo;
    driver.settings = change.after;
    driver.host.bpm = change.bpmAfter;
    driver.host.startPpq = beatAfter - (double)changeSample * change.bpmAfter / (60.0 * sampleRate);

    std::vector<float> restLeft (out.left.begin() + changeSample, out.left.end());
    std::vector<float> restRight (restLeft);
    driver.run (restLeft, restRight);

    std::copy (left.begin(), left.end(), out.left.begin());
    std::copy (right.begin(), right.end(), out.right.begin());
    std::copy (restLeft.begin(), restLeft.end(), out.left.begin() + changeSample);
    std::copy (restRight.begin(), restRight.end(), out.right.begin() + changeSample);
    return out;
}

/** The click meter over both channels, samples [from, from + window). */
double clickDb (const Stereo& s, int64_t from)
{
    const auto to = (size_t)(from + window);
    return std::max (sound::highPassedPeakDb (s.left, sampleRate, (size_t)from, to),
                     sound::highPassedPeakDb (s.right, sampleRate, (size_t)from, to));
}

/** The same host all along: the settings, tempo and timeline the change leads to, from the first
    sample. */
Stereo playThroughout (const EngineSettings& settings, const Change& change, int64_t changeSample)
{
    Change none;
    none.after = settings;
    none.bpmAfter = change.bpmAfter;
    if (change.bpmAfter == 120.0 && std::isnan (change.jumpTo))
        return play (settings, none, changeSample);

    // Another tempo or timeline from the start: play it from sample 0 as the host would.
    EngineDriver driver (sampleRate, 512);
    driver.settings = settings;
    driver.host.bpm = change.bpmAfter;
    const double beatAtChange =
        std::isnan (change.jumpTo) ? (double)changeSample / samplesPerBeatAt120 : change.jumpTo;
    driver.host.startPpq = beatAtChange - (double)changeSample * change.bpmAfter / (60.0 * sampleRate);

    Stereo out;
    out.left = sound::sine ((size_t)renderLength, sampleRate, 1000.0, minus12dBFS);
    out.right = out.left;
    driver.run (out.left, out.right, {{0, true}});
    return out;
}
} // namespace

TEST (PartWayPassStart, NoChangeDuringAnAttackClicksMoreThanTheRendersWithoutIt)
{
    struct Case
    {
        const char* name;
        double beat; // where the change is made, on an awkward position inside a pass
        std::function<void (EngineSettings&)> before, after;
        double bpmAfter = 120.0;
        double jumpTo = noJump;
    };

    auto none = [] (EngineSettings&) {};
    auto shortest = [] (EngineSettings& s) { s.length = 0.2; };
    auto speakersAtQuarters = [] (EngineSettings& s)
    {
        s.output = OutputMode::speakers;
        s.rateBeats = 1.0;
    };

    const Case cases[] = {
        {"Headphones, Rate 1/8T to 1/32", 4.37, none, [] (EngineSettings& s) { s.rateBeats = 0.125; }},
        {"Speakers, Rate 1/4 to 1/8T", 4.625, speakersAtQuarters,
         [&] (EngineSettings& s)
         {
             speakersAtQuarters (s);
             s.rateBeats = 1.0 / 3.0;
         }},
        {"Rate 1/8T to 1/16", 4.4, none, [] (EngineSettings& s) { s.rateBeats = 0.25; }},
        {"Length 20 to 100 %", 4.5833, shortest, [] (EngineSettings& s) { s.length = 1.0; }},
        {"Sharpness 0 to 100 %", 4.75, [] (EngineSettings& s) { s.sharpness = 0.0; },
         [] (EngineSettings& s) { s.sharpness = 1.0; }},
        {"Length 20 %, tempo 120 to 300 bpm", 4.94, shortest, shortest, 300.0},
        {"Host jumps forward into a pass", 4.37, none, none, 120.0, 9.2},
        {"Host jumps back into a pass", 4.37, none, none, 120.0, 1.85},
        {"Attack Graze to Blade", 4.61, none, [] (EngineSettings& s) { s.attack = AttackType::blade; }},
        {"Attack Graze to Whirlwind", 4.61, none,
         [] (EngineSettings& s) { s.attack = AttackType::whirlwind; }},
        {"Hits 3 to 8", 4.61, none, [] (EngineSettings& s) { s.hits = 8; }},
        {"Auto Off to 4 Bars", 4.61, none, [] (EngineSettings& s) { s.autoMode = 1; }},
        {"Intensity 6 to -12 dB", 4.61, none, [] (EngineSettings& s) { s.intensityDb = -12.0; }},
        {"Color 25 to 100 %", 4.61, none, [] (EngineSettings& s) { s.colour = 1.0; }},
        {"Doppler 2.5 to 6", 4.61, none, [] (EngineSettings& s) { s.doppler = 6.0; }},
        {"Doppler 2.5 to 0", 4.61, none, [] (EngineSettings& s) { s.doppler = 0.0; }},
        {"Air 0 to 100 %", 4.61, none, [] (EngineSettings& s) { s.air = 1.0; }},
        {"Distance 30 to 100 cm", 4.61, none, [] (EngineSettings& s) { s.distance = 1.0; }},
        {"Distance 30 to 10 cm", 4.61, none, [] (EngineSettings& s) { s.distance = 0.1; }},
        {"Blend Slice to Duck", 4.8333, none, [] (EngineSettings& s) { s.blend = BlendMode::duck; }},
        {"Blend Slice to Layer", 4.8333, none, [] (EngineSettings& s) { s.blend = BlendMode::layer; }},
        {"Output Headphones to Speakers", 4.61, none,
         [] (EngineSettings& s) { s.output = OutputMode::speakers; }},
        {"Mix 100 to 0 %", 4.61, none, [] (EngineSettings& s) { s.mix = 0.0; }},
    };

    for (const auto& c : cases)
    {
        auto before = defaultSoundWithoutAir();
        c.before (before);
        Change change;
        change.after = defaultSoundWithoutAir();
        c.after (change.after);
        change.bpmAfter = c.bpmAfter;
        change.jumpTo = c.jumpTo;

        const auto changeSample = (int64_t)std::llround (c.beat * samplesPerBeatAt120);
        const auto changed = play (before, change, changeSample);

        Change unchanged;
        unchanged.after = before;
        const double oldSound = clickDb (play (before, unchanged, changeSample), changeSample);
        const double newSound = clickDb (playThroughout (change.after, change, changeSample), changeSample);
        const double reference = std::max (
            {oldSound, newSound, sound::linearFadeInPeakDb (sampleRate, minus12dBFS, (size_t)window)});

        EXPECT_LE (clickDb (changed, changeSample), reference + 6.0)
            << c.name << " at beat " << c.beat << ": without the change " << oldSound << " and " << newSound
            << " dBFS";
    }
}

TEST (PartWayPassStart, PlaybackThatStartsInsideAPassFadesItIn)
{
    // The host is stopped for half a second (the delay line fills with the input, nothing
    // plays), then starts at beat 4.333 with Continuous on: the pass closest to 4.3333 began a
    // quarter of a beat earlier. Against the same pass when the host has been playing all along.
    const int64_t stopped = 24000;
    const double startBeat = 4.333;
    const auto input = sound::sine ((size_t)renderLength, sampleRate, 1000.0, minus12dBFS);

    auto render = [&] (bool playingAllAlong)
    {
        EngineDriver driver (sampleRate, 512);
        driver.settings = defaultSoundWithoutAir();
        Stereo out{input, input};

        std::vector<float> left (input.begin(), input.begin() + stopped), right (left);
        driver.host.synced = playingAllAlong;
        driver.host.startPpq = startBeat - (double)stopped / samplesPerBeatAt120;
        driver.run (left, right,
                    playingAllAlong ? std::vector<TimedEvent>{{0, true}} : std::vector<TimedEvent>{});

        std::vector<float> restLeft (input.begin() + stopped, input.end()), restRight (restLeft);
        driver.host.synced = true;
        driver.run (restLeft, restRight, {{stopped, true}});

        std::copy (left.begin(), left.end(), out.left.begin());
        std::copy (right.begin(), right.end(), out.right.begin());
        std::copy (restLeft.begin(), restLeft.end(), out.left.begin() + stopped);
        std::copy (restRight.begin(), restRight.end(), out.right.begin() + stopped);
        return out;
    };

    const double started = clickDb (render (false), stopped);
    const double wholePass = clickDb (render (true), stopped);
    EXPECT_LE (started, wholePass + 6.0) << "the same pass played whole reads " << wholePass << " dBFS";
}
