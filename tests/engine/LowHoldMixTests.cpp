/*
 * Tests the low-hold filter, which keeps the bass out of the moving part of the sound, and the
 * mixer that joins the dry and wet signals. MixerBench writes straight into the engine's work
 * buffers and then runs the mix step alone, so the expected outputs can be worked out by hand. The
 * filter tests feed split sample by sample, because a change of cutoff fades over 480 samples. The
 * mixer's ramps carry over from one mix call to the next, so a test that needs a fresh start
 * builds a new bench.
 */
#include "EngineTestSupport.h"
#include "Pi.h"

#include <gtest/gtest.h>

namespace
{
using maths::pi;
using enum BlendMode;

/** The mixer alone, fed with buffers a test fills by hand. */
struct MixerBench
{
    PassEngine engine;
    // 100 ms at 48 kHz, mixed as one block. It has to outlast the longest ramp tested, 960 samples
    // for Mix, because some tests read the last sample as the settled value.
    static constexpr int n = 4800;

    MixerBench()
    {
        engine.prepare (48000.0, n);
        // With the low hold off, no bass is held back, which fits setDry declaring the whole input
        // to be moving.
        engine.updateLowHold (0.0);
    }

    /** Dry input whose moving part is all of it, with an attack running throughout. */
    void setDry (const std::vector<float>& dry, bool attack = true)
    {
        for (int i = 0; i < n; ++i)
        {
            engine.highLeft[(size_t)i] = engine.highRight[(size_t)i] = dry[(size_t)i];
            engine.attackFlags[(size_t)i] = attack ? 1 : 0;
        }
    }

    // The engine mixes in place, so dry is taken by value: the copy becomes the left output and is
    // returned. Ramps and buffers stay in the bench, so a second call goes on where the first
    // ended.
    std::vector<float> mix (std::vector<float> dry, double mixValue, BlendMode blend)
    {
        EngineSettings settings;
        settings.mix = mixValue;
        settings.blend = blend;
        auto right = dry;
        engine.mix (dry.data(), right.data(), n, settings);
        EXPECT_EQ (firstDifference (dry, right), -1); // both channels alike
        return dry;
    }
};

// Correlates the range with a cosine and a sine and scales by 2 / length, which gives a sine's
// peak amplitude whatever its phase. The range should hold whole cycles of hz, and from + length
// must not pass the end of x.
double goertzelAmplitude (const std::vector<float>& x, size_t from, size_t length, double hz, double fs)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        re += x[from + i] * std::cos (2.0 * pi * hz * (double)i / fs);
        im += x[from + i] * std::sin (2.0 * pi * hz * (double)i / fs);
    }
    return 2.0 * std::hypot (re, im) / (double)length;
}
} // namespace

TEST (LowHold, OffBelow20HzAndRetunedInHalfHertzSteps)
{
    PassEngine engine;
    engine.prepare (48000.0, 64);
    const int fade = 480; // 10 ms

    // Each split moves a running fade on by one sample, so runSplit (fade) finishes it exactly.
    // The input is not silent, so the filter states fill up.
    auto runSplit = [&engine] (int samples)
    {
        for (int i = 0; i < samples; ++i)
            engine.split (std::sin (i * 0.1), std::cos (i * 0.1));
    };

    engine.updateLowHold (19.0);
    EXPECT_FALSE (engine.lowHoldOn);
    engine.updateLowHold (20.0);
    EXPECT_TRUE (engine.lowHoldOn);
    runSplit (fade);

    engine.updateLowHold (120.0);
    runSplit (fade);
    const auto settled = engine.lowHold;
    // Guards the comparisons of kept states below: with states still at zero they would pass even
    // if a retune cleared them.
    EXPECT_NE (settled[0].ic1eq, 0.0);

    engine.updateLowHold (120.4); // too small a move: nothing changes
    EXPECT_EQ (engine.lowHold[0].a1, settled[0].a1);
    EXPECT_EQ (engine.lowHoldHz, 120.0);
    EXPECT_EQ (engine.lowHoldFadeLeft, 0);

    engine.updateLowHold (120.5); // retuned with the states kept, and faded into
    EXPECT_NE (engine.lowHold[0].a1, settled[0].a1);
    EXPECT_EQ (engine.lowHold[0].ic1eq, settled[0].ic1eq);
    EXPECT_EQ (engine.lowHold[3].ic2eq, settled[3].ic2eq);
    // The old coefficients move to lowHoldFading, the side being faded out, while lowHold already
    // has the new ones.
    EXPECT_EQ (engine.lowHoldFading[0].a1, settled[0].a1);
    EXPECT_EQ (engine.lowHoldFadeLeft, fade);

    engine.updateLowHold (200.0); // a fade runs: the new value waits for its end
    EXPECT_EQ (engine.lowHoldHz, 120.5);
    runSplit (fade);
    engine.updateLowHold (200.0);
    EXPECT_EQ (engine.lowHoldHz, 200.0);
    runSplit (fade);

    engine.updateLowHold (0.0); // off, and once faded out back on: from rest
    EXPECT_FALSE (engine.lowHoldOn);
    // Switching off fades too. The zero states expected below belong to a restart after that fade
    // has run out, and no split may come between the restart and the check.
    runSplit (fade);
    engine.updateLowHold (120.0);
    EXPECT_TRUE (engine.lowHoldOn);
    for (const auto& section : engine.lowHold)
        EXPECT_EQ (section.ic1eq, 0.0);

    // Two second-order Butterworth sections at the same cutoff: a fourth-order Linkwitz-Riley
    // low-pass, -6 dB at the cutoff.
    SvfSection expected;
    // The first argument is the cutoff warped for the sample rate, tan (pi × 120 / 48000) ≈
    // 0.00785; the second is the damping 1 / Q, and the square root of 2 makes the section
    // Butterworth.
    expected.setCoefficients (std::tan (pi * 120.0 / 48000.0), std::sqrt (2.0));
    for (const auto& section : engine.lowHold)
    {
        EXPECT_NEAR (section.a1, expected.a1, 1e-12);
        EXPECT_NEAR (section.a3, expected.a3, 1e-12);
        EXPECT_NEAR (section.k, expected.k, 1e-12);
    }
}

TEST (LowHold, SliceLeavesOnlyTheLowsOfTheInput)
{
    MixerBench bench;
    bench.engine.updateLowHold (120.0);

    std::vector<float> dry ((size_t)MixerBench::n);
    for (int i = 0; i < MixerBench::n; ++i)
    {
        dry[(size_t)i] = (float)(0.3 * std::sin (2.0 * pi * 50.0 * i / 48000.0) +
                                 0.3 * std::sin (2.0 * pi * 2000.0 * i / 48000.0));
        // What split reports as removed is the input without its lows. Slice takes exactly that
        // away from the dry signal, so the lows are all that is left.
        const auto moving = bench.engine.split (dry[(size_t)i], dry[(size_t)i]);
        bench.engine.highLeft[(size_t)i] = (float)moving.left.removed;
        bench.engine.highRight[(size_t)i] = (float)moving.right.removed;
        bench.engine.attackFlags[(size_t)i] = 1;
    }
    const auto out = bench.mix (dry, 1.0, slice);

    // After the 10 ms ramp, a 50 Hz cycle is 960 samples: look at the last three. What stays is
    // the square of a second-order Butterworth low-pass.
    const double lowGain = 1.0 / (1.0 + std::pow (50.0 / 120.0, 4.0));
    // The 2,880 samples hold 3 cycles of 50 Hz and 120 of 2 kHz, so neither tone leaks into the
    // other's reading.
    EXPECT_NEAR (goertzelAmplitude (out, 1920, 2880, 50.0, 48000.0), 0.3 * lowGain, 0.003);
    EXPECT_LT (goertzelAmplitude (out, 1920, 2880, 2000.0, 48000.0), 1e-4);
}

TEST (Mixer, EachBlendAtFullSwing)
{
    struct Case
    {
        const char* name;
        BlendMode blend;
        float duckSource;
        double expectedShare; // how much of the moving part remains once the ramps have settled
    };
    // The duck share is 10^(-9 / 20) ≈ 0.3548.
    const Case cases[] = {
        {"Slice removes it", slice, 0.0f, 0.0},
        {"Duck lowers it by 9 dB under a full pass", duck, 1.0f, 0.35481339},
        {"Layer keeps it", layer, 1.0f, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MixerBench bench;
        bench.setDry (std::vector<float> ((size_t)MixerBench::n, 0.5f));
        std::fill (bench.engine.duckSource.begin(), bench.engine.duckSource.end(), c.duckSource);
        std::fill (bench.engine.wetLeft.begin(), bench.engine.wetLeft.end(), 0.125f);
        std::fill (bench.engine.wetRight.begin(), bench.engine.wetRight.end(), 0.125f);

        const auto out = bench.mix (std::vector<float> ((size_t)MixerBench::n, 0.5f), 1.0, c.blend);
        // The wet 0.125 is added at full level in each blend: 0.125 for Slice, about 0.302 for
        // Duck, 0.625 for Layer. All stay below the limiter's threshold of about 0.708, so it does
        // not colour the result.
        EXPECT_NEAR (out.back(), 0.5 * c.expectedShare + 0.125, 1e-6);
        EXPECT_DOUBLE_EQ (bench.engine.limiterAmount, 1.0);
        if (c.blend == layer)
            EXPECT_EQ (bench.engine.sliceAmount + bench.engine.duckLevel, 0.0);
    }
}

TEST (Mixer, RampsTakeTheirTime)
{
    // Slice comes in over 10 ms (480 samples).
    MixerBench bench;
    bench.setDry (std::vector<float> ((size_t)MixerBench::n, 0.5f));
    auto out = bench.mix (std::vector<float> ((size_t)MixerBench::n, 0.5f), 1.0, slice);
    // After 240 of 480 steps half of the 0.5 is gone. Mix is not ramping here: a new engine takes
    // its first Mix value at once.
    EXPECT_NEAR (out[239], 0.25, 1e-6);
    // Two steps before the end 2 / 480 of 0.5 is left, about 0.002, so a ramp that finishes early
    // fails. Past the end the result must be exactly zero, with no rounding residue.
    EXPECT_GT (out[477], 0.001f);
    EXPECT_NEAR (out[479], 0.0f, 1e-6);
    EXPECT_EQ (out[481], 0.0f);

    // Mix going from 100 % to 0 % reaches the dry signal after 20 ms (960 samples).
    out = bench.mix (std::vector<float> ((size_t)MixerBench::n, 0.5f), 0.0, slice);
    EXPECT_NEAR (out[479], 0.25, 1e-6);
    // After 958 of 960 steps the output is about 0.49896, still short of the dry level.
    EXPECT_LT (out[957], 0.4995f);
    EXPECT_NEAR (out[959], 0.5f, 1e-6);
    EXPECT_EQ (out[961], 0.5f);
}

TEST (Mixer, MixBlendsDryAndEffectSampleBySample)
{
    const auto dry = testNoise (MixerBench::n, 21, 0.4f);
    std::vector<float> wet = testNoise (MixerBench::n, 22, 0.2f);

    // A new bench for each Mix value, so the value holds from sample 0 and the comparisons need
    // not skip a ramp.
    auto run = [&] (double mixValue)
    {
        MixerBench bench;
        bench.setDry (dry);
        std::copy (wet.begin(), wet.end(), bench.engine.wetLeft.begin());
        std::copy (wet.begin(), wet.end(), bench.engine.wetRight.begin());
        return bench.mix (dry, mixValue, layer);
    };

    const auto full = run (1.0), none = run (0.0), half = run (0.5);
    EXPECT_EQ (firstDifference (none, dry), -1);
    for (size_t i = 0; i < dry.size(); ++i)
    {
        EXPECT_NEAR (full[i], dry[i] + wet[i], 1e-6); // below the limiter's threshold
        ASSERT_NEAR (half[i], 0.5 * (dry[i] + full[i]), 1e-6) << i;
    }
}

TEST (Mixer, TheLimiterBendsPeaksTowardMinus1dBFS)
{
    struct Case
    {
        float level;
        double expected;
    };
    // -1 dBFS and -3 dBFS as linear levels. Above the threshold a tanh curve bends the peak toward
    // the ceiling: an input of 1.0 comes out at about 0.877, and 4.0 is within 1e-6 of the
    // ceiling.
    const double ceiling = 0.89125094, threshold = 0.70794578;
    const Case cases[] = {
        {0.5f, 0.5}, // below -3 dBFS: untouched
        {1.0f, threshold + (ceiling - threshold) * std::tanh ((1.0 - threshold) / (ceiling - threshold))},
        {-1.0f, -(threshold + (ceiling - threshold) * std::tanh ((1.0 - threshold) / (ceiling - threshold)))},
        {4.0f, ceiling},
    };

    for (const auto& c : cases)
    {
        MixerBench bench;
        std::vector<float> square ((size_t)MixerBench::n);
        // The sign flips every 100 samples, so the last sample, in block 47, has the opposite sign
        // to c.level.
        for (int i = 0; i < MixerBench::n; ++i)
            square[(size_t)i] = (i / 100) % 2 == 0 ? c.level : -c.level;
        bench.setDry (square);
        const auto out = bench.mix (square, 1.0, layer);

        // Undoes the square wave's sign at the last sample and puts back the sign of the level, so
        // the result compares directly with expected. For -1.0 the last input is +1.0 and the
        // reading becomes about -0.877.
        const float last = out.back() * (square.back() > 0 ? 1.0f : -1.0f) * (c.level > 0 ? 1.0f : -1.0f);
        EXPECT_NEAR (last, c.expected, 1e-6) << c.level;
        EXPECT_LE (std::abs (out.back()), ceiling + 1e-7);
    }
}
