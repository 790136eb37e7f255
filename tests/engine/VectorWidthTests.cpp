#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <iostream>
#include <sstream>
#include <string>

// Each width the processor runs renders the same scenes as the scalar engine, and must give its
// output bit for bit, and the same passes where the window reads them after every block. The
// scenes between them play every attack type, output, blend and sample rate, block sizes from
// one sample to the largest a host hands over, Low Hold, Mix and Blend changing, Auto, Continuous
// on the host's clock and on the engine's own, notes with their own velocities, and input from
// silence to full scale, denormals and the largest finite samples block processing lets through.

namespace
{
using enum AttackType;
using enum BlendMode;
using enum OutputMode;

/** Settings that change from an absolute engine sample on (applied at the block that holds it,
    as a host's parameter change is). */
struct SettingChange
{
    int64_t at;
    void (*apply) (EngineSettings&);
};

struct Scene
{
    std::string name;
    double sampleRate;
    std::vector<int> blocks; // block sizes played in turn; the engine is prepared for the largest
    EngineSettings settings;
    HostTimeline host;
    int64_t samples;
    std::vector<TimedEvent> events;
    std::vector<SettingChange> changes;
    bool extremeInput = false;
    double loopStartPpq = 0.0; // with loopBeats > 0 the host plays that stretch over and over
    double loopBeats = 0.0;
};

/** Noise, a logarithmic sweep over the audible band and two steady tones, different on each
    side, at about -6 dBFS: every band of the air noise, the crossover and the passes' filters
    has something to carry. */
std::vector<float> broadband (int64_t length, double sampleRate, uint32_t seed, double toneHz)
{
    auto out = testNoise ((size_t)length, seed, 0.15f);
    const double seconds = (double)length / sampleRate;
    const double low = 30.0, high = std::min (18000.0, 0.45 * sampleRate);
    const double k = std::log (high / low) / seconds;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = (double)i / sampleRate;
        const double sweep = 2.0 * maths::pi * low * (std::exp (k * t) - 1.0) / k;
        out[i] += (float)(0.2 * std::sin (sweep) + 0.1 * std::sin (2.0 * maths::pi * toneHz * t) +
                          0.05 * std::sin (2.0 * maths::pi * 3.7 * toneHz * t));
    }
    return out;
}

/** Silence, then full-scale noise and square waves, values in the denormal range, silence for
    the filters to decay through it, and samples at ±1e10, the largest block processing passes on
    (it replaces NaN and infinities with zero before the engine sees them). */
std::vector<float> extreme (int64_t length, uint32_t seed)
{
    std::vector<float> out ((size_t)length, 0.0f);
    const auto noise = testNoise ((size_t)length, seed, 1.0f);
    const int64_t part = length / 8;
    for (int64_t i = part; i < 3 * part; ++i)
        out[(size_t)i] = (i / 40) % 3 == 0 ? ((i / 7) % 2 == 0 ? 1.0f : -1.0f) : noise[(size_t)i];
    const float tiny[] = {FLT_TRUE_MIN, -FLT_TRUE_MIN, 1.0e-40f, -3.0e-39f, FLT_MIN, -0.0f};
    for (int64_t i = 3 * part; i < 4 * part; ++i)
        out[(size_t)i] = tiny[(size_t)i % std::size (tiny)] * (noise[(size_t)i] < 0.0f ? -1.0f : 1.0f);
    for (int64_t i = 6 * part; i < 6 * part + 50; ++i)
        out[(size_t)i] = i % 2 == 0 ? 1.0e10f : -1.0e10f;
    for (int64_t i = 7 * part; i < length; ++i)
        out[(size_t)i] = noise[(size_t)i];
    return out;
}

uint32_t bitsOf (float v)
{
    uint32_t bits = 0;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

template<typename T>
void hashBytes (uint64_t& hash, const T& value)
{
    unsigned char bytes[sizeof (T)];
    std::memcpy (bytes, &value, sizeof (T));
    for (auto b : bytes)
    {
        hash ^= b;
        hash *= 1099511628211ull; // FNV-1a
    }
}

/** What block processing reads from the engine after a block: the passes' places, levels and
    ids and which are sounding, the flags of the block, and the scheduler's counters. */
uint64_t visibleState (const PassEngine& engine, int n)
{
    uint64_t hash = 1469598103934665603ull;
    for (const auto& voice : engine.voices)
    {
        hashBytes (hash, voice.active);
        if (!voice.active)
            continue;
        hashBytes (hash, voice.viewX);
        hashBytes (hash, voice.viewY);
        hashBytes (hash, voice.viewLevel);
        hashBytes (hash, voice.viewId);
        hashBytes (hash, voice.serial);
    }
    for (int i = 0; i < n; ++i)
    {
        hashBytes (hash, engine.voiceFlags[(size_t)i]);
        hashBytes (hash, engine.attackFlags[(size_t)i]);
    }
    hashBytes (hash, engine.passSerial);
    hashBytes (hash, engine.attackCounter);
    hashBytes (hash, engine.lowHoldFadeLeft);
    return hash;
}

struct Render
{
    std::vector<float> left, right;
    std::vector<uint64_t> stateAfterBlock;
    std::vector<int64_t> blockStart;
    std::array<PassVoice, PassEngine::numVoices> voicesAtEnd{};
    int mostVoices = 0; // the most passes sounding at once after any block
    int32_t passesLaunched = 0;
};

struct Input
{
    std::vector<float> left, right;
};

Input inputFor (const Scene& scene)
{
    if (scene.extremeInput)
        return {extreme (scene.samples, 3u), extreme (scene.samples, 5u)};
    return {broadband (scene.samples, scene.sampleRate, 3u, 220.0),
            broadband (scene.samples, scene.sampleRate, 5u, 331.0)};
}

Render render (const Scene& scene, const Input& input, VectorWidth width)
{
    PassEngine engine;
    EXPECT_TRUE (engine.setVectorWidth (width)) << vectorWidthName (width);
    engine.prepare (scene.sampleRate, *std::max_element (scene.blocks.begin(), scene.blocks.end()));

    Render r;
    r.left = input.left;
    r.right = input.right;

    EngineSettings settings = scene.settings;
    const double samplesPerBeat = scene.sampleRate * 60.0 / scene.host.bpm;
    std::vector<AttackEvent> blockEvents;
    size_t nextBlock = 0;

    for (int64_t start = 0; start < scene.samples;)
    {
        const int n = (int)std::min<int64_t> (scene.blocks[nextBlock], scene.samples - start);
        nextBlock = (nextBlock + 1) % scene.blocks.size();

        for (const auto& change : scene.changes)
            if (change.at < start + n && change.at >= start)
                change.apply (settings);

        blockEvents.clear();
        for (const auto& e : scene.events)
            if (e.sample >= start && e.sample < start + n)
                blockEvents.push_back (
                    {(int32_t)(e.sample - start), e.on, e.attack, e.intensity, e.kind, e.byNote});

        TransportInfo transport;
        transport.bpm = scene.host.bpm;
        transport.synced = scene.host.synced;
        transport.ppqPosition = scene.host.startPpq + (double)start / samplesPerBeat;
        if (scene.loopBeats > 0.0 && transport.ppqPosition >= scene.loopStartPpq + scene.loopBeats)
            transport.ppqPosition =
                scene.loopStartPpq + std::fmod (transport.ppqPosition - scene.loopStartPpq, scene.loopBeats);
        transport.numerator = scene.host.numerator;
        transport.denominator = scene.host.denominator;

        engine.render (r.left.data() + start, r.right.data() + start, n, settings, transport,
                       blockEvents.data(), (int)blockEvents.size());

        r.stateAfterBlock.push_back (visibleState (engine, n));
        r.blockStart.push_back (start);
        r.mostVoices =
            std::max (r.mostVoices, (int)std::count_if (engine.voices.begin(), engine.voices.end(),
                                                        [] (const PassVoice& v) { return v.active; }));
        start += n;
    }
    r.voicesAtEnd = engine.voices;
    r.passesLaunched = engine.passSerial;
    return r;
}

/** "" when the two renders agree bit for bit, or where they first part. */
std::string firstDivergence (const Render& scalar, const Render& vector)
{
    std::ostringstream out;
    out.precision (9);
    for (size_t i = 0; i < scalar.left.size(); ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            const float a = (channel == 0 ? scalar.left : scalar.right)[i];
            const float b = (channel == 0 ? vector.left : vector.right)[i];
            if (bitsOf (a) != bitsOf (b))
            {
                out << "output first differs at sample " << i << ", " << (channel == 0 ? "left" : "right")
                    << ": scalar " << a << " (0x" << std::hex << bitsOf (a) << "), this width " << std::dec
                    << b << " (0x" << std::hex << bitsOf (b) << ")";
                return out.str();
            }
        }

    for (size_t b = 0; b < scalar.stateAfterBlock.size(); ++b)
        if (scalar.stateAfterBlock[b] != vector.stateAfterBlock[b])
        {
            out << "the passes' view, active or flags first differ after the block starting at sample "
                << scalar.blockStart[b];
            return out.str();
        }

    for (size_t v = 0; v < scalar.voicesAtEnd.size(); ++v)
    {
        const auto& a = scalar.voicesAtEnd[v];
        const auto& b = vector.voicesAtEnd[v];
        if (a.active != b.active || a.serial != b.serial || a.viewId != b.viewId ||
            std::memcmp (&a.viewX, &b.viewX, sizeof a.viewX) != 0 ||
            std::memcmp (&a.viewY, &b.viewY, sizeof a.viewY) != 0 ||
            std::memcmp (&a.viewLevel, &b.viewLevel, sizeof a.viewLevel) != 0)
        {
            out << "voice " << v << " differs at the end: active " << a.active << " / " << b.active << ", x "
                << a.viewX << " / " << b.viewX << ", y " << a.viewY << " / " << b.viewY << ", level "
                << a.viewLevel << " / " << b.viewLevel;
            return out.str();
        }
    }
    return {};
}

EngineSettings sound (AttackType attack, double rateBeats, BlendMode blend, OutputMode output,
                      double lowHoldHz)
{
    EngineSettings s;
    s.attack = attack;
    s.rateBeats = rateBeats;
    s.blend = blend;
    s.output = output;
    s.lowHoldHz = lowHoldHz;
    return s;
}

HostTimeline host (double bpm, bool synced, double startPpq = 0.0, int numerator = 4, int denominator = 4)
{
    HostTimeline h;
    h.bpm = bpm;
    h.synced = synced;
    h.startPpq = startPpq;
    h.numerator = numerator;
    h.denominator = denominator;
    return h;
}

std::vector<Scene> scenes()
{
    std::vector<Scene> out;

    {
        // Pad taps and notes of other types at their own velocities.
        auto s = sound (blade, 0.25, slice, speakers, 0.0);
        s.length = 1.0;
        s.mix = 0.7;
        out.push_back ({"Blade taps and notes, Speakers, Slice, 1/16, Low Hold off, 44.1 kHz, blocks of 37",
                        44100.0,
                        {37},
                        s,
                        host (120.0, true),
                        88200,
                        {{2000, true},
                         {2100, false},
                         {20000, true, shuriken, 30.0f / 127.0f, AttackEvent::holdEdge, true},
                         {20100, false},
                         {41000, true, graze, 1.0f, AttackEvent::holdEdge, true},
                         {41500, false},
                         {60000, true, whirlwind, 90.0f / 127.0f, AttackEvent::holdEdge, true},
                         {60050, false}}});
    }
    {
        // The pad holds; a note leads its lines for a while, then the pad again.
        auto s = sound (shuriken, 1.0 / 3.0, layer, headphones, 120.0);
        s.hits = 5;
        s.length = 1.0;
        s.doppler = 6.0;
        out.push_back ({"Shuriken held with a note leading, Headphones, Layer, 1/8T, Low Hold 120, 48 kHz, "
                        "blocks of 512",
                        48000.0,
                        {512},
                        s,
                        host (97.0, true, 0.5),
                        96000,
                        {{0, true},
                         {30000, true, whirlwind, 50.0f / 127.0f, AttackEvent::noteLeads, true},
                         {60000, true, fromParameter, 100.0f / 127.0f, AttackEvent::padLeads},
                         {90000, false}}});
    }
    {
        // Continuous on the host's clock with eight passes a line: every voice in use. Low Hold
        // switched on, retuned and switched off, each a crossfade.
        auto s = sound (whirlwind, 1.0 / 6.0, duck, headphones, 0.0);
        s.length = 1.0;
        s.colour = 0.9;
        out.push_back ({"Whirlwind held, Headphones, Duck, 1/16T, Low Hold changing, 96 kHz, blocks of 4096",
                        96000.0,
                        {4096},
                        s,
                        host (140.0, true, 3.25),
                        144000,
                        {{0, true}},
                        {{30000, [] (EngineSettings& e) { e.lowHoldHz = 150.0; }},
                         {70000, [] (EngineSettings& e) { e.lowHoldHz = 400.0; }},
                         {110000, [] (EngineSettings& e) { e.lowHoldHz = 0.0; }}}});
    }
    {
        // Continuous on the engine's own clock; a block plan a host might play after a stall. Mix
        // ramps down and up, and the blend leaves Duck while the follower still holds the sound
        // down.
        auto s = sound (graze, 0.5, duck, speakers, 80.0);
        s.distance = 0.05;
        s.sharpness = 0.2;
        out.push_back (
            {"Graze held on the engine's own clock, Speakers, Duck, then Layer and Slice, Mix to 0 "
             "and back, 1/8, Low Hold 80, 192 kHz, irregular blocks",
             192000.0,
             {1, 4096, 37, 512, 300, 2048, 5, 4095, 64},
             s,
             host (133.0, false, 7.1),
             240000,
             {{10, true}},
             {{60000, [] (EngineSettings& e) { e.mix = 0.0; }},
              {100000, [] (EngineSettings& e) { e.mix = 0.6; }},
              {150000, [] (EngineSettings& e) { e.blend = layer; }},
              {200000, [] (EngineSettings& e) { e.blend = slice; }}}});
    }
    {
        // At the fastest tempo a 1/32 line comes every 7.5 ms while no pass is shorter than
        // 30 ms: four or more passes sound at once. Auto's phrase ends half a beat in; Low Hold
        // switches on while the engine runs a sample at a time, so its fade spans hundreds of
        // blocks.
        auto s = sound (shuriken, 0.125, layer, speakers, 0.0);
        s.autoMode = 1;
        s.hits = 8;
        out.push_back (
            {"Auto every 4 bars, Shuriken, Speakers, Layer, 1/32 at 1000 bpm, Low Hold switched on, "
             "48 kHz, blocks of 1",
             48000.0,
             {1},
             s,
             host (1000.0, true, 14.5),
             12000,
             {},
             {{2500, [] (EngineSettings& e) { e.lowHoldHz = 200.0; }}}});
    }
    {
        auto s = sound (graze, 1.0 / 6.0, slice, headphones, 250.0);
        s.autoMode = 2;
        s.air = 1.0;
        out.push_back ({"Auto every 8 bars of 3/4, Graze, Headphones, Slice, 1/16T, Low Hold switched off, "
                        "44.1 kHz, irregular blocks",
                        44100.0,
                        {700, 1, 1, 129, 2048, 37},
                        s,
                        host (100.0, true, 22.25, 3, 4),
                        88200,
                        {},
                        {{50000, [] (EngineSettings& e) { e.lowHoldHz = 0.0; }}}});
    }
    {
        // A host looping a quarter beat plays each line again while its first passes still
        // sound: every voice is busy, and passes find none free.
        auto s = sound (whirlwind, 0.125, slice, headphones, 60.0);
        s.length = 1.0;
        out.push_back (
            {"Whirlwind held in a quarter-beat loop at 1000 bpm, Headphones, Slice, 1/32, Low Hold 60, "
             "44.1 kHz, blocks of 37",
             44100.0,
             {37},
             s,
             host (1000.0, true, 3.0),
             20000,
             {{0, true}},
             {},
             false,
             3.0,
             0.25});
    }
    {
        auto s = sound (whirlwind, 1.0, layer, headphones, 100.0);
        s.intensityDb = 12.0;
        out.push_back ({"Extreme input, Whirlwind held, Headphones, Layer, 1/4, Low Hold 100, 48 kHz, "
                        "blocks of 512",
                        48000.0,
                        {512},
                        s,
                        host (180.0, true),
                        96000,
                        {{0, true}},
                        {},
                        true});
    }
    return out;
}
} // namespace

TEST (VectorWidth, EveryWidthRendersWhatTheScalarEngineDoesBitForBit)
{
    const auto widths = runnableVectorWidths();
    ASSERT_FALSE (widths.empty());
    ASSERT_EQ (widths.front(), VectorWidth::scalar);

    std::string ran;
    for (auto width : widths)
        ran += std::string (ran.empty() ? "" : ", ") + vectorWidthName (width);
    std::cout << "[ widths   ] " << ran << std::endl;
    RecordProperty ("widths", ran);

    int mostVoices = 0;
    for (const auto& scene : scenes())
    {
        SCOPED_TRACE (scene.name);
        const auto input = inputFor (scene);
        const auto scalar = render (scene, input, VectorWidth::scalar);
        mostVoices = std::max (mostVoices, scalar.mostVoices);
        EXPECT_GE (scalar.passesLaunched, 4);

        // Scalar against itself too: a render that is not repeatable would make any difference
        // below meaningless.
        for (auto width : widths)
        {
            const auto divergence = firstDivergence (scalar, render (scene, input, width));
            EXPECT_TRUE (divergence.empty()) << vectorWidthName (width) << ": " << divergence;
        }
    }

    // The scenes must keep every voice busy somewhere, or a fault in the voices' lanes past the
    // first few would go unseen.
    EXPECT_EQ (mostVoices, PassEngine::numVoices);
}
