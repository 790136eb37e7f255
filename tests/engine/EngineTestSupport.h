#pragma once

#include "PassEngine.h"
#include "Pi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

/** A trigger edge at an absolute engine sample. */
struct TimedEvent
{
    int64_t sample = 0;
    bool on = true;
    AttackType attack = AttackType::fromParameter;
    float intensity = 100.0f / 127.0f;
    AttackEvent::Kind kind = AttackEvent::holdEdge;
    bool byNote = false;
};

/** How the host plays while a test drives the engine. */
struct HostTimeline
{
    double bpm = 120.0;
    bool synced = true;
    double startPpq = 0.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    double positionStep = 0.0; // > 0: the host rounds its beat position to this many beats
};

/** Rate 1/16, Layer, Low Hold off: at 120 bpm and 48 kHz a beat is 24,000 samples, a sixteenth
    6,000. */
inline EngineSettings sixteenths (AttackType attack)
{
    EngineSettings s;
    s.attack = attack;
    s.rateBeats = 0.25;
    s.length = 0.8;
    s.sharpness = 0.4;
    s.blend = BlendMode::layer;
    s.lowHoldHz = 0.0;
    return s;
}

/** The sound a new instance starts with (Graze at 1/8T, Slice, Headphones, Low Hold off) without
    its air noise, whose own high end would hide a click. */
inline EngineSettings defaultSoundWithoutAir()
{
    EngineSettings s;
    s.attack = AttackType::graze;
    s.rateBeats = 1.0 / 3.0;
    s.hits = 3;
    s.length = 0.8;
    s.intensityDb = 6.0;
    s.colour = 0.25;
    s.doppler = 2.5;
    s.sharpness = 0.4;
    s.air = 0.0;
    s.distance = 0.3;
    s.blend = BlendMode::slice;
    s.output = OutputMode::headphones;
    s.lowHoldHz = 0.0;
    s.mix = 1.0;
    return s;
}

/** One launched pass as the tests see it. */
struct LaunchedPass
{
    int32_t serial = 0;
    int64_t gridSample = 0;
    int64_t passStart = 0;
    int32_t approach = 0;
    int32_t direction = 0;
    double angle = 0.0;
    double distance = 0.0;
    double gain = 0.0;
    double doppler = 0.0;
};

/** Runs the engine over whole signals in host-sized blocks, the way block processing does, and
    records what the scheduler did. */
struct EngineDriver
{
    PassEngine engine;
    EngineSettings settings;
    HostTimeline host;
    int blockSize = 512;

    std::vector<uint8_t> attackFlags; // per absolute sample
    std::vector<uint8_t> voiceFlags;
    std::vector<LaunchedPass> passes;
    std::function<void (int64_t blockStart, int n)> afterBlock;

    EngineDriver (double sampleRate = 48000.0, int maxBlock = 512)
        : blockSize (maxBlock)
    {
        engine.prepare (sampleRate, maxBlock);
    }

    /** Processes left/right in place from the engine's current sample onward. */
    void run (std::vector<float>& left, std::vector<float>& right, const std::vector<TimedEvent>& events = {})
    {
        const int64_t total = (int64_t)left.size();
        const double samplesPerBeat = engine.sampleRate * 60.0 / host.bpm;
        std::vector<AttackEvent> blockEvents;

        for (int64_t start = 0; start < total; start += blockSize)
        {
            const int n = (int)std::min<int64_t> (blockSize, total - start);
            const int64_t absoluteStart = engine.sampleCounter;

            blockEvents.clear();
            for (const auto& e : events)
                if (e.sample >= absoluteStart && e.sample < absoluteStart + n)
                    blockEvents.push_back (
                        {(int32_t)(e.sample - absoluteStart), e.on, e.attack, e.intensity, e.kind, e.byNote});

            TransportInfo transport;
            transport.bpm = host.bpm;
            transport.synced = host.synced;
            transport.ppqPosition = host.startPpq + (double)absoluteStart / samplesPerBeat;
            if (host.positionStep > 0.0)
                transport.ppqPosition =
                    std::round (transport.ppqPosition / host.positionStep) * host.positionStep;
            transport.numerator = host.numerator;
            transport.denominator = host.denominator;

            const int32_t serialBefore = engine.passSerial;
            engine.render (left.data() + start, right.data() + start, n, settings, transport,
                           blockEvents.data(), (int)blockEvents.size());

            attackFlags.insert (attackFlags.end(), engine.attackFlags.begin(),
                                engine.attackFlags.begin() + n);
            voiceFlags.insert (voiceFlags.end(), engine.voiceFlags.begin(), engine.voiceFlags.begin() + n);
            for (const auto& voice : engine.voices)
                if (voice.serial > serialBefore)
                    passes.push_back ({voice.serial, voice.params.gridSample, voice.passStart,
                                       voice.params.approach, voice.params.direction, voice.params.angle,
                                       voice.params.distance, voice.params.gain, voice.params.doppler});

            if (afterBlock)
                afterBlock (absoluteStart, n);
        }

        std::sort (passes.begin(), passes.end(),
                   [] (const LaunchedPass& a, const LaunchedPass& b) { return a.serial < b.serial; });
    }

    /** Runs silence for the given number of samples. */
    void runSilence (int64_t samples, const std::vector<TimedEvent>& events = {})
    {
        std::vector<float> left ((size_t)samples, 0.0f), right ((size_t)samples, 0.0f);
        run (left, right, events);
    }
};

/** 48 kHz at 120 bpm, Rate 1/8T: a grid line every 8,000 samples. Length 80 % and Sharpness 40 %
    give Blade passes an approach of 0.62 × 6,400 = 3,968 samples and Graze passes (1.4 times as
    long) 0.62 × 8,960 = 5,555. Slice, Low Hold off. */
inline EngineSettings tripletEighths (AttackType attack, int hits = 3)
{
    EngineSettings s;
    s.attack = attack;
    s.rateBeats = 1.0 / 3.0;
    s.length = 0.8;
    s.sharpness = 0.4;
    s.hits = hits;
    s.blend = BlendMode::slice;
    s.lowHoldHz = 0.0;
    return s;
}

/** Deterministic test noise in -amplitude..amplitude. */
inline std::vector<float> testNoise (size_t length, uint32_t seed, float amplitude = 0.25f)
{
    std::vector<float> out (length);
    uint32_t x = seed;
    for (auto& v : out)
    {
        x = x * 1664525u + 1013904223u;
        v = amplitude * ((float)(x >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

inline std::vector<float> testSine (size_t length, double hz, double sampleRate, double amplitude = 0.5)
{
    std::vector<float> out (length);
    for (size_t i = 0; i < length; ++i)
        out[i] = (float)(amplitude * std::sin (2.0 * maths::pi * hz * (double)i / sampleRate));
    return out;
}

/** Index of the first sample where a differs from b, or -1. */
inline int64_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (int64_t)i;
    return a.size() == b.size() ? -1 : (int64_t)std::min (a.size(), b.size());
}
