#include "EngineTestSupport.h"

#include <gtest/gtest.h>

// Scenarios whose exact output must never change unless the sound is meant to change: attacks
// whose notes keep the parameter's type, the pad, Auto, loops and the engine's own clock, all on
// exact host positions. The fingerprints were last taken when the passes began to read
// band-limited lines and the head model to move smoothly between its refresh points (every
// scenario) and Low Hold became a Linkwitz-Riley split (the first and third); a held attack that
// follows the selector and held notes, and the fade of a pass that begins part-way, leave them
// alone, bit for bit.

namespace
{
using enum AttackType;
using enum BlendMode;
using enum OutputMode;

uint64_t fingerprint (const std::vector<float>& left, const std::vector<float>& right)
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (const auto* channel : {&left, &right})
        for (float v : *channel)
        {
            uint32_t bits = 0;
            std::memcpy (&bits, &v, sizeof bits);
            for (int b = 0; b < 4; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    return hash;
}

EngineSettings soundOf (AttackType attack, double rateBeats, BlendMode blend, OutputMode output,
                        double lowHoldHz)
{
    EngineSettings s;
    s.attack = attack;
    s.rateBeats = rateBeats;
    s.blend = blend;
    s.output = output;
    s.lowHoldHz = lowHoldHz;
    s.length = 0.8;
    s.sharpness = 0.4;
    s.hits = 5;
    return s;
}

/** A piece of a render: so many samples from a host position, with these events (samples are
    absolute engine samples). */
struct Segment
{
    int64_t samples;
    double startPpq; // the host position at the segment's first sample
    std::vector<TimedEvent> events;
};

struct Scenario
{
    const char* name;
    double sampleRate;
    int blockSize;
    EngineSettings settings;
    HostTimeline host;
    std::vector<Segment> segments;
    uint64_t expected;
};

/** The fingerprint of the render, and how many passes it launched. */
std::pair<uint64_t, size_t> render (const Scenario& s)
{
    EngineDriver driver (s.sampleRate, s.blockSize);
    driver.settings = s.settings;
    driver.host = s.host;

    int64_t total = 0;
    for (const auto& segment : s.segments)
        total += segment.samples;
    const auto noiseLeft = testNoise ((size_t)total, 7u), noiseRight = testNoise ((size_t)total, 11u);

    std::vector<float> left, right;
    int64_t done = 0;
    for (const auto& segment : s.segments)
    {
        const double samplesPerBeat = s.sampleRate * 60.0 / s.host.bpm;
        driver.host.startPpq = segment.startPpq - (double)driver.engine.sampleCounter / samplesPerBeat;
        std::vector<float> l (noiseLeft.begin() + done, noiseLeft.begin() + done + segment.samples);
        std::vector<float> r (noiseRight.begin() + done, noiseRight.begin() + done + segment.samples);
        driver.run (l, r, segment.events);
        left.insert (left.end(), l.begin(), l.end());
        right.insert (right.end(), r.begin(), r.end());
        done += segment.samples;
    }
    return {fingerprint (left, right), driver.passes.size()};
}

HostTimeline playing (double bpm, int numerator = 4, int denominator = 4)
{
    HostTimeline h;
    h.bpm = bpm;
    h.synced = true;
    h.numerator = numerator;
    h.denominator = denominator;
    return h;
}
} // namespace

TEST (RenderFingerprint, AttacksThatKeepTheirTypeRenderAsBefore)
{
    auto ownClock = playing (133.0);
    ownClock.synced = false;
    auto autoIn34 = soundOf (graze, 1.0 / 6.0, duck, headphones, 0.0);
    autoIn34.autoMode = 1;

    const Scenario scenarios[] = {
        {"Shuriken: pad tap, own-type note, hold; 1/16, Slice, Speakers",
         48000.0,
         512,
         soundOf (shuriken, 0.25, slice, speakers, 120.0),
         playing (120.0),
         {{96000,
           0.0,
           {{3000, true},
            {3100, false},
            {30000, true, shuriken, 1.0f},
            {30100, false},
            {60000, true},
            {90000, false}}}},
         0xe4a1bd21d666ff86ull},
        {"Graze: own-type notes at 1/8T, Duck, Headphones",
         44100.0,
         256,
         soundOf (graze, 1.0 / 3.0, duck, headphones, 0.0),
         playing (97.0),
         {{88200, 0.5, {{2148, true, graze, 0.5f}, {2300, false}, {40000, true}, {80000, false}}}},
         0xefb9e4bda9f5a3bdull},
        {"Whirlwind at 1/16T, Layer, Low Hold 150",
         96000.0,
         1024,
         soundOf (whirlwind, 1.0 / 6.0, layer, headphones, 150.0),
         playing (140.0),
         {{192000, 3.25, {{5000, true, whirlwind, 0.8f}, {5050, false}, {100000, true}, {101000, false}}}},
         0xce7ad858f9767712ull},
        {"Blade held across a loop back by one bar and by one beat",
         48000.0,
         480,
         soundOf (blade, 0.5, slice, speakers, 0.0),
         playing (120.0),
         {{120000, 0.0, {{0, true}}}, {48000, 1.0}, {48000, 2.0}},
         0x767ad6a29bd7a245ull},
        {"Auto every 4 bars of 3/4 with Graze at 1/16T",
         48000.0,
         512,
         autoIn34,
         playing (150.0, 3, 4),
         {{260000, 0.0, {}}},
         0xb9c004836bcc8ee0ull},
        {"Shuriken on the engine's own clock",
         48000.0,
         333,
         soundOf (shuriken, 0.125, slice, speakers, 0.0),
         ownClock,
         {{72000, 0.0, {{10, true}, {20, false}, {40000, true, shuriken}, {41000, false}}}},
         0x6900931c7759d90cull},
    };

    for (const auto& s : scenarios)
    {
        const auto [got, passes] = render (s);
        EXPECT_EQ (got, s.expected) << s.name;
        EXPECT_GE (passes, 4u) << s.name;
    }
}
