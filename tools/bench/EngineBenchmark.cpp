// Real-time factor of the engine in three situations: idle, a Shuriken burst and the worst case.
// The "realtime" counter is seconds of 48 kHz stereo audio rendered per second of one core.
// Beside them, the delay-line read alone: one ear's read of both lines, as the passes read them
// today (band-limited, from the 4x lines) and as they did before (a Catmull-Rom cubic on the lines
// at the sample rate), and the cost of keeping both 4x lines, which every voice shares.

#include "DelayLineRead.h"
#include "PassEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Scene
{
    idle,
    shurikenBurst,
    worstCase
};

EngineSettings settingsFor (Scene scene)
{
    EngineSettings s;
    switch (scene)
    {
        case Scene::idle:
            s.lowHoldHz = 0.0;
            break;
        case Scene::shurikenBurst:
            s.attack = AttackType::shuriken;
            s.rateBeats = 0.25;
            s.output = OutputMode::speakers;
            s.lowHoldHz = 0.0;
            break;
        case Scene::worstCase:
            s.attack = AttackType::whirlwind;
            s.rateBeats = 0.125;
            s.output = OutputMode::headphones;
            s.air = 1.0;
            s.lowHoldHz = 120.0;
            break;
    }
    return s;
}

std::vector<float> noise (uint32_t seed)
{
    std::vector<float> out (blockSize);
    for (auto& v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.25f * ((float)(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

void renderScene (benchmark::State& state, Scene scene)
{
    PassEngine engine;
    engine.prepare (sampleRate, blockSize);
    const auto settings = settingsFor (scene);
    const auto sourceLeft = noise (1), sourceRight = noise (2);
    std::vector<float> left (blockSize), right (blockSize);

    // A hold that never ends: the burst keeps going for as long as the benchmark runs.
    const AttackEvent press{0, true, AttackType::fromParameter, 1.0f};
    const double stepSeconds = settings.rateBeats * 0.5; // 120 bpm

    TransportInfo transport;
    transport.synced = true;
    int64_t blocks = 0;
    int64_t voiceBlocks = 0;

    for (auto _ : state)
    {
        left = sourceLeft;
        right = sourceRight;
        transport.ppqPosition = (double)(blocks * blockSize) / (sampleRate * 0.5);
        const bool first = blocks == 0 && scene != Scene::idle;
        engine.render (left.data(), right.data(), blockSize, settings, transport, &press, first ? 1 : 0);

        if (scene == Scene::worstCase)
        {
            // Keep all eight voices sounding, not only the ones the grid launches.
            for (int v = 0; v < PassEngine::numVoices; ++v)
                if (!engine.voices[(size_t)v].active)
                    engine.launchPass (engine.sampleCounter + 4000, stepSeconds, settings);
        }

        for (const auto& voice : engine.voices)
            voiceBlocks += voice.active ? 1 : 0;

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        ++blocks;
    }

    state.counters["realtime"] =
        benchmark::Counter ((double)blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
    // How many voices were sounding at the end of a block, on average.
    state.counters["voices"] = (double)voiceBlocks / (double)std::max<int64_t> (blocks, 1);
}

void idle (benchmark::State& state)
{
    renderScene (state, Scene::idle);
}
void shurikenBurstSpeakers (benchmark::State& state)
{
    renderScene (state, Scene::shurikenBurst);
}
void whirlwindPhonesAllVoices (benchmark::State& state)
{
    renderScene (state, Scene::worstCase);
}
} // namespace

/** A line of noise read by one ear at speed 1.3 through a block of 512 positions. */
template<typename Read>
void readLines (benchmark::State& state, Read read)
{
    PassEngine engine;
    engine.prepare (sampleRate, blockSize);
    auto left = noise (3), right = noise (4);
    engine.render (left.data(), right.data(), blockSize, EngineSettings{}, TransportInfo{}, nullptr, 0);

    double sum = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            sum += read (engine, 40.25 + 1.3 * i);
        benchmark::DoNotOptimize (sum);
    }
    state.counters["reads"] =
        benchmark::Counter ((double)blockSize, benchmark::Counter::kIsIterationInvariantRate);
}

void readOversampledLines (benchmark::State& state)
{
    readLines (state,
               [] (const PassEngine& engine, double position)
               {
                   const auto tap = oversampledTapAt (position - OversampledDelayLine::latency);
                   return readSplineAt (engine.sourceOversampled.samples.data(),
                                        engine.sourceOversampled.mask, tap) +
                          readSplineAt (engine.airOversampled.samples.data(), engine.airOversampled.mask,
                                        tap);
               });
}

void readCatmullRomLines (benchmark::State& state)
{
    readLines (state,
               [] (const PassEngine& engine, double position)
               {
                   const auto tap = delayTapAt (position);
                   return readCubicAt (engine.sourceLine.data(), engine.sourceMask, tap) +
                          readCubicAt (engine.airLine.data(), engine.airMask, tap);
               });
}

/** Raising both lines to four times the rate, per block of 512 input samples. */
void oversampleLines (benchmark::State& state)
{
    PassEngine engine;
    engine.prepare (sampleRate, blockSize);
    int64_t first = 0;
    for (auto _ : state)
    {
        engine.sourceOversampled.extend (engine.sourceLine.data(), engine.sourceMask, first, blockSize);
        engine.airOversampled.extend (engine.airLine.data(), engine.airMask, first, blockSize);
        first += blockSize;
        benchmark::DoNotOptimize (engine.sourceOversampled.samples.data());
    }
    state.counters["realtime"] =
        benchmark::Counter ((double)blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK (idle);
BENCHMARK (shurikenBurstSpeakers);
BENCHMARK (whirlwindPhonesAllVoices);
BENCHMARK (readOversampledLines);
BENCHMARK (readCatmullRomLines);
BENCHMARK (oversampleLines);

BENCHMARK_MAIN();
