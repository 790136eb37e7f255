// Real-time factor of the engine in three situations: idle, a Shuriken burst and the worst case.
// The "realtime" counter is seconds of 48 kHz stereo audio rendered per second of one core.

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
            s.attack = 1;
            s.rateBeats = 0.25;
            s.output = 0;
            s.lowHoldHz = 0.0;
            break;
        case Scene::worstCase:
            s.attack = 2;
            s.rateBeats = 0.125;
            s.output = 1;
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
    const AttackEvent press{0, true, -1, 1.0f};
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

BENCHMARK (idle);
BENCHMARK (shurikenBurstSpeakers);
BENCHMARK (whirlwindPhonesAllVoices);

BENCHMARK_MAIN();
