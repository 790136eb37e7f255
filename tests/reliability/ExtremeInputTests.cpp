/*
 * Feeds VelnProcessor samples far outside normal audio and checks what comes out. The first test
 * sweeps combinations of settings with huge but finite input and looks for infinity or NaN. The
 * second pins down the clipping limit sample by sample, with the effect not triggered.
 */
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testutil;

namespace
{
/** Plays a held attack of every type, in every blend and output, with Low Hold off and on and
    full air, over an input made by `sample`; returns the first non-finite output found. */
template<typename SampleFn>
std::string firstNonFiniteOutput (SampleFn&& sample)
{
    // 4 x 3 x 2 x 2 = 48 combinations, each on a fresh processor so that no state carries over
    // from the one before. An empty result means that all of them stayed finite.
    for (int attack = 0; attack < 4; ++attack)
        for (int blend = 0; blend < 3; ++blend)
            for (int output = 0; output < 2; ++output)
                for (const float lowHold : {0.0f, 300.0f})
                {
                    VelnProcessor p;
                    setRaw (p, "continuous", 0.0f);
                    setRaw (p, "trigger", 1.0f);
                    setRaw (p, "attack", (float)attack);
                    setRaw (p, "blend", (float)blend);
                    setRaw (p, "output", (float)output);
                    setRaw (p, "lowHold", lowHold);
                    setRaw (p, "air", 100.0f);
                    setRaw (p, "intensity", 6.0f);
                    setRaw (p, "rate", 5.0f);
                    p.prepareToPlay (48000.0, 512);

                    // Counts samples across blocks, so the input wave runs on unbroken over block
                    // edges. 60 blocks of 512 are 30720 samples, or 0.64 seconds at 48 kHz.
                    long long n = 0;
                    for (int b = 0; b < 60; ++b)
                    {
                        juce::AudioBuffer<float> buffer (2, 512);
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < 512; ++i)
                                buffer.setSample (ch, i, sample (n + i, ch));
                        n += 512;

                        juce::MidiBuffer midi;
                        // Processes in place: the buffer checked next holds the output.
                        p.processBlock (buffer, midi);
                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < 512; ++i)
                                if (!std::isfinite (buffer.getSample (ch, i)))
                                    return "attack " + std::to_string (attack) + ", blend " +
                                           std::to_string (blend) + ", output " + std::to_string (output) +
                                           ", low hold " + std::to_string (lowHold) + ": block " +
                                           std::to_string (b);
                    }
                }
    return {};
}
} // namespace

TEST (ExtremeInput, EnormousFiniteInputNeverTurnsIntoInfinityOrNaN)
{
    // The largest finite float leaves no headroom: adding two equal samples, or subtracting
    // opposite ones, already overflows to infinity in float arithmetic.
    constexpr float largest = std::numeric_limits<float>::max();

    // A full-range square wave, and the same with the channels in opposite phase.
    EXPECT_EQ (
        firstNonFiniteOutput ([] (long long n, int) { return (n / 37) % 2 == 0 ? largest : -largest; }), "");
    // Adding ch shifts the right channel by one half-cycle of 53 samples: at n = 0 the left is
    // +largest and the right -largest.
    EXPECT_EQ (firstNonFiniteOutput ([] (long long n, int ch)
                                     { return ((n / 53) + ch) % 2 == 0 ? largest : -largest; }),
               "");
    // Loud noise well inside the float range.
    juce::Random random (5);
    // Peaks near 5e29 fit in a float, but their squares, about 2.5e59, do not. The generator is
    // captured by reference, so each combination gets fresh noise, yet the fixed seed keeps runs
    // repeatable.
    EXPECT_EQ (firstNonFiniteOutput ([&] (long long, int) { return (random.nextFloat() - 0.5f) * 1.0e30f; }),
               "");
}

TEST (ExtremeInput, OnlySamplesBeyondTwoHundredDecibelsAreClipped)
{
    constexpr float largest = std::numeric_limits<float>::max();
    // 20 * log10 (1e10) = 200 dB above full scale.
    constexpr float limit = 1.0e10f;
    // Covers both sides of the edge: the limit itself must pass unchanged, and the very next float
    // above it must come down to it. The smallest denormal must survive rather than become zero.
    const float in[] = {limit,   -limit,
                        9.99e9f, 1000.0f,
                        -1.0f,   std::numeric_limits<float>::denorm_min(),
                        largest, -largest,
                        1.0e11f, std::nextafter (limit, largest)};
    const float out[] = {limit, -limit, 9.99e9f, 1000.0f, -1.0f, std::numeric_limits<float>::denorm_min(),
                         limit, -limit, limit,   limit};

    VelnProcessor p;
    setRaw (p, "continuous", 0.0f);
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, (int)std::size (in));
    // The right channel carries the negated values, so each one is tested with both signs.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, ch == 0 ? in[i] : -in[i]);

    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Exact comparison: below the limit the output must equal the input, with no rounding
        // allowed.
        EXPECT_EQ (buffer.getSample (0, i), out[i]) << i;
        EXPECT_EQ (buffer.getSample (1, i), -out[i]) << i;
    }
}
