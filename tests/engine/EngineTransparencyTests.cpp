/*
 * Feeds noise through the engine and compares samples for exact equality, with no tolerance. Two
 * tests hold the output against a kept copy of the input, once with no attack and once after an
 * attack has died away. The third compares whole renders of one busy scenario with each other,
 * which shows that neither a reset nor the block size leaves a trace. The driver overwrites the
 * buffers it is given, and a first difference of -1 means that none was found.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct RateAndBlock
{
    const char* name;
    double sampleRate;
    int blockSize;
};

const RateAndBlock ratesAndBlocks[] = {
    {"44.1 kHz in 1-sample blocks", 44100.0, 1},
    {"48 kHz in 64-sample blocks", 48000.0, 64},
    {"48 kHz in 333-sample blocks", 48000.0, 333},
    {"96 kHz in 4096-sample blocks", 96000.0, 4096},
};

struct MixSettings
{
    const char* name;
    BlendMode blend;
    // 0 Hz switches Low Hold off; mix is a fraction, so 0.5 is 50 %.
    double lowHoldHz, mix;
};

const MixSettings mixSettings[] = {
    {"Slice, Low Hold 120 Hz, Mix 50 %", BlendMode::slice, 120.0, 0.5},
    {"Duck, Low Hold off, Mix 0 %", BlendMode::duck, 0.0, 0.0},
    {"Layer, Low Hold 300 Hz, Mix 100 %", BlendMode::layer, 300.0, 1.0},
};

/** Attacks of every kind in both output modes, with everything switched on. */
std::vector<float> busyScenario (double sampleRate, int blockSize, PassEngine* reuse = nullptr)
{
    EngineDriver driver (sampleRate, blockSize);
    // The copy brings along whatever state the engine holds, and the copy back after the run hands
    // the used state to the caller, who can then reset it.
    if (reuse != nullptr)
        driver.engine = *reuse;
    driver.settings.output = OutputMode::headphones;
    driver.settings.air = 1.0;
    driver.settings.blend = BlendMode::duck;
    driver.settings.lowHoldHz = 120.0;
    driver.settings.attack = AttackType::blade;
    driver.host.bpm = 128.0;
    driver.host.startPpq = 3.3;

    const auto length = (size_t)(2.0 * sampleRate);
    auto left = testNoise (length, 31), right = testNoise (length, 32);
    // Event times are in seconds so that they scale with the rate. At 48 kHz, 0.6 s is sample
    // 28,800, which lies 128 samples into a 512-sample block, so events also fall inside blocks.
    const auto s = [sampleRate] (double seconds) { return (int64_t)(seconds * sampleRate); };
    driver.run (left, right,
                {{s (0.01), true, AttackType::whirlwind},
                 {s (0.02), false},
                 {s (0.6), true, AttackType::shuriken, 1.0f},
                 {s (0.9), false},
                 {s (1.2), true, AttackType::graze},
                 {s (1.5), false}});
    if (reuse != nullptr)
        *reuse = driver.engine;
    // Without passes, two renders could match while proving nothing.
    EXPECT_GE (driver.passes.size(), 10u);
    // Right follows left, so one comparison covers both channels; an index of `length` or more
    // lies in the right one.
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (EngineTransparency, WithoutAttacksTheOutputIsTheInputBitForBit)
{
    for (const auto& rb : ratesAndBlocks)
        for (const auto& ms : mixSettings)
        {
            SCOPED_TRACE (std::string (rb.name) + ", " + ms.name);
            EngineDriver driver (rb.sampleRate, rb.blockSize);
            driver.settings.blend = ms.blend;
            driver.settings.lowHoldHz = ms.lowHoldHz;
            driver.settings.mix = ms.mix;

            const auto length = (size_t)(0.3 * rb.sampleRate);
            const auto inLeft = testNoise (length, 41, 0.9f), inRight = testNoise (length, 42, 0.9f);
            auto left = inLeft, right = inRight;
            driver.run (left, right);
            EXPECT_EQ (firstDifference (left, inLeft), -1);
            EXPECT_EQ (firstDifference (right, inRight), -1);
        }
}

TEST (EngineTransparency, AfterAnAttackTheOutputReturnsToTheInputBitForBit)
{
    struct Case
    {
        const char* name;
        BlendMode blend;
        double settleSeconds; // the mixer's ramps and the Duck follower's release
    };
    const Case cases[] = {{"Slice", BlendMode::slice, 0.011},
                          {"Duck", BlendMode::duck, 0.25},
                          {"Layer", BlendMode::layer, 0.011}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineDriver driver;
        driver.settings.blend = c.blend;
        driver.settings.attack = AttackType::shuriken;
        driver.settings.lowHoldHz = 120.0;
        driver.settings.mix = 0.5;

        const auto inLeft = testNoise (96000, 43), inRight = testNoise (96000, 44);
        auto left = inLeft, right = inRight;
        driver.run (left, right, {{100, true}, {200, false}});

        // Last sample at which an attack or a voice was still flagged; settling is counted from
        // there.
        size_t lastBusy = 0;
        for (size_t i = 0; i < driver.attackFlags.size(); ++i)
            if (driver.attackFlags[i] != 0 || driver.voiceFlags[i] != 0)
                lastBusy = i;
        ASSERT_GT (lastBusy, 0u);

        // At 48 kHz, 0.011 s is 528 samples and 0.25 s is 12,000.
        const auto from = lastBusy + (size_t)(c.settleSeconds * 48000.0);
        // Must stop the test here, because the iterators below would otherwise run past the end.
        ASSERT_LT (from, inLeft.size());
        // The attack must have changed the sound somewhere, or the equal tail would say nothing.
        EXPECT_NE (firstDifference (left, inLeft), -1);
        EXPECT_EQ (firstDifference (std::vector<float> (left.begin() + (long)from, left.end()),
                                    std::vector<float> (inLeft.begin() + (long)from, inLeft.end())),
                   -1);
        EXPECT_EQ (firstDifference (std::vector<float> (right.begin() + (long)from, right.end()),
                                    std::vector<float> (inRight.begin() + (long)from, inRight.end())),
                   -1);
    }
}

TEST (EngineTransparency, AResetRepeatsTheOutputBitForBitAtAnyBlockSize)
{
    for (double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        SCOPED_TRACE (sampleRate);
        PassEngine engine;
        engine.prepare (sampleRate, 512);
        const auto first = busyScenario (sampleRate, 512, &engine);
        // Without this the second run would start with the first run's sample counter and delay
        // line.
        engine.reset();
        EXPECT_EQ (firstDifference (busyScenario (sampleRate, 512, &engine), first), -1);

        // Sub-block boundaries do not change what is heard.
        for (int blockSize : {1, 100, 4096})
        {
            SCOPED_TRACE (blockSize);
            // No engine is passed, so each block size starts from the driver's own new engine and
            // must still match the 512-sample render.
            EXPECT_EQ (firstDifference (busyScenario (sampleRate, blockSize), first), -1);
        }
    }
}
