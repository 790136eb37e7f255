// The delay-line read alone: one ear's read of both lines, as the passes read them today
// (band-limited, from the 4x lines) and as they did before (a Catmull-Rom cubic on the lines at
// the sample rate), and the cost of keeping both 4x lines, which every voice shares. All at
// 48 kHz, in blocks of 512, on the engine's widest vector width.

#include "BenchSignal.h"
#include "DelayLineRead.h"
#include "PassEngine.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A line of noise read by one ear at speed 1.3 through a block of 512 positions. */
template<typename Read>
void readLines (benchmark::State& state, Read read)
{
    PassEngine engine;
    engine.prepare (sampleRate, blockSize);
    auto left = benchNoise (3, blockSize), right = benchNoise (4, blockSize);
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
} // namespace

BENCHMARK (readOversampledLines);
BENCHMARK (readCatmullRomLines);
BENCHMARK (oversampleLines);
