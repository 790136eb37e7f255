/*
 * Checks when PassEngine launches passes, and how each one is typed, directed and counted. Tests
 * of whole attacks render silence through an EngineDriver with timed presses and releases, then
 * compare the passes it recorded with the grid lines expected; the last ones call the engine
 * directly and read its clock and counters. The sample numbers share one sum: at 48 kHz and 120
 * bpm a beat is 24,000 samples and a 1/16 step 6,000, and a pass starts 2,976 samples before its
 * line. Whether a line gets a pass is therefore settled well ahead of the line itself.
 */
#include "EngineTestSupport.h"
#include "Pi.h"

#include <gtest/gtest.h>

namespace
{
using enum AttackType;

std::vector<int64_t> gridSamples (const std::vector<LaunchedPass>& passes)
{
    std::vector<int64_t> out;
    for (const auto& p : passes)
        out.push_back (p.gridSample);
    return out;
}

// A press and its release 100 samples later, too short to count as a hold at any line. With
// fromParameter the press names no attack, so the one in the settings plays.
std::vector<TimedEvent> tap (int64_t at, AttackType attack = fromParameter)
{
    return {{at, true, attack}, {at + 100, false}};
}
} // namespace

TEST (AttackScheduler, ClosestPointsLandOnTheRateGridOfTheTimeline)
{
    // Length 80 % of a 0.125 s step is 4,800 samples; at Sharpness 40 % the closest point comes
    // 0.62 × 4,800 = 2,976 samples after the start.
    struct Case
    {
        const char* name;
        bool synced;
        double startPpq;
        int64_t firstGrid; // the first grid line after sample 0 whose closest point is in the future
    };
    const Case cases[] = {
        {"host from beat 0", true, 0.0, 6000},
        {"host from beat 10.1", true, 10.1, 3600}, // beat 10.25 is 0.15 beat later
        {"own clock ignores the host position", false, 10.1, 6000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineDriver driver;
        driver.settings = sixteenths (blade);
        driver.host.synced = c.synced;
        driver.host.startPpq = c.startPpq;
        driver.runSilence (40000, {{0, true}, {27000, false}});

        // Stops the case here when passes are missing; with an empty list the loop below would
        // check nothing and succeed.
        ASSERT_GE (driver.passes.size(), 4u);
        for (size_t i = 0; i < driver.passes.size(); ++i)
        {
            EXPECT_EQ (driver.passes[i].gridSample, c.firstGrid + 6000 * (int64_t)i);
            EXPECT_EQ (driver.passes[i].approach, 2976);
            EXPECT_EQ (driver.passes[i].passStart, driver.passes[i].gridSample - 2976);
        }
    }
}

// The length is the share times the step, times 1.4 for Graze, and only then limited to 0.03 to
// 0.3 s. For Graze at 1.0 × 0.25 s that is 0.35 s, cut to 0.3 s; for Shuriken 0.2 × 0.0625 s is
// 0.0125 s, raised to 0.03 s.
TEST (AttackScheduler, PassLengthIsAShareOfTheStepWithinLimits)
{
    struct Case
    {
        AttackType attack;
        double length, stepSeconds, expected;
    };
    const Case cases[] = {
        {blade, 0.8, 0.125, 0.1},
        {blade, 1.0, 1.0, 0.3},       // Rate 1/4 at 60 bpm
        {graze, 0.8, 0.125, 0.14},    // Graze is 1.4 times longer
        {graze, 1.0, 0.25, 0.3},      // ... before the clamp
        {shuriken, 0.2, 0.0625, 0.03} // never shorter than 30 ms
    };
    for (const auto& c : cases)
        EXPECT_NEAR (PassEngine::passSeconds (c.attack, c.length, c.stepSeconds), c.expected, 1e-12);
}

TEST (AttackScheduler, ShurikenTapPlaysItsHitsAlternatingAndFlagsFiveSteps)
{
    EngineDriver driver;
    driver.settings = sixteenths (shuriken);
    driver.settings.hits = 5;
    driver.runSilence (60000, tap (100));

    EXPECT_EQ (gridSamples (driver.passes), (std::vector<int64_t>{6000, 12000, 18000, 24000, 30000}));
    const int expectedDirections[] = {1, -1, 1, -1, 1};
    for (size_t i = 0; i < driver.passes.size(); ++i)
        EXPECT_EQ (driver.passes[i].direction, expectedDirections[i]);

    // From the first pass start to where a sixth pass would have started.
    for (int64_t i = 0; i < (int64_t)driver.attackFlags.size(); ++i)
        ASSERT_EQ (driver.attackFlags[(size_t)i], (i >= 3024 && i < 33024) ? 1 : 0) << "sample " << i;
    // The flag and the attack state must both have cleared by the end of the render, long after
    // the flagged span of 5 × 6,000 samples.
    EXPECT_FALSE (driver.engine.attackFlag);
    EXPECT_FALSE (driver.engine.inAttack);
}

TEST (AttackScheduler, WhirlwindCompletesATurnAndAHoldGoesOn)
{
    struct Case
    {
        const char* name;
        int64_t release;
        size_t expectedPasses;
    };
    // A release before the eighth pass leaves the turn to finish by itself, so three steps still
    // give 8. Passes start at 3,024 + 6,000 × i: the tenth at 57,024 precedes the release at
    // 63,000, while the eleventh would start at 63,024 and is not launched.
    const Case cases[] = {
        {"held for three steps", 15000, 8},
        {"held for ten steps", 63000, 10},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineDriver driver;
        driver.settings = sixteenths (whirlwind);
        driver.runSilence (90000, {{100, true}, {c.release, false}});

        ASSERT_EQ (driver.passes.size(), c.expectedPasses);
        for (size_t i = 0; i < driver.passes.size(); ++i)
        {
            EXPECT_EQ (driver.passes[i].gridSample, 6000 * (int64_t)(i + 1));
            EXPECT_EQ (driver.passes[i].direction, 1);
            // Eight passes of 45 degrees make a full turn, so the ninth pass of the long hold is
            // back at 0. The check allows 8 degrees either way, far less than the distance to the
            // neighbouring direction.
            const double baseDegrees = (double)(i % 8) * 45.0;
            EXPECT_NEAR (driver.passes[i].angle * 180.0 / maths::pi, baseDegrees, 8.0) << "pass " << i;
        }
    }
}

// A phrase in beats is bars × numerator × 4 / denominator: four bars of 7/8 are 4 × 7 × 4 / 8 =
// 14. No events are sent, so every pass comes from Auto.
TEST (AttackScheduler, AutoPlaysTheLastBeatOfEveryPhrase)
{
    struct Case
    {
        const char* name;
        int32_t numerator, denominator, autoMode;
        bool synced;
        double phraseBeats; // 0: no automatic attacks
    };
    const Case cases[] = {
        {"4 bars of 3/4", 3, 4, 1, true, 12.0},
        {"4 bars of 7/8", 7, 8, 1, true, 14.0},
        {"8 bars of 4/4", 4, 4, 2, true, 32.0},
        {"host stopped", 4, 4, 1, false, 0.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineDriver driver (48000.0, 2048);
        driver.settings = sixteenths (blade);
        driver.settings.autoMode = c.autoMode;
        driver.host.numerator = c.numerator;
        driver.host.denominator = c.denominator;
        driver.host.synced = c.synced;

        // Two whole phrases and half a beat more, so that a pass wrongly placed on the first lines
        // of the third phrase would show up. The stopped host gets 40 beats, longer than two
        // phrases of four 4/4 bars.
        const double beats = c.phraseBeats > 0.0 ? 2.0 * c.phraseBeats + 0.5 : 40.0;
        driver.runSilence ((int64_t)(beats * 24000.0));

        std::vector<int64_t> expected;
        // With a 12-beat phrase the first four lines are beats 11, 11.25, 11.5 and 11.75, that is
        // samples 264,000 to 282,000; the line at beat 12 stays empty.
        for (int phrase = 1; c.phraseBeats > 0.0 && phrase <= 2; ++phrase)
            for (int sixteenth = 0; sixteenth < 4; ++sixteenth)
                expected.push_back ((int64_t)((phrase * c.phraseBeats - 1.0 + 0.25 * sixteenth) * 24000.0));
        EXPECT_EQ (gridSamples (driver.passes), expected);
    }
}

// Direction alternates within an attack and starts again at 1 with the next, which shows where the
// second attack begins. Each press counts as one attack, even the one that first prolongs its
// predecessor.
TEST (AttackScheduler, TwoAttacksAreSeparatedByOneEmptyGridLine)
{
    struct Case
    {
        const char* name;
        std::vector<TimedEvent> events;
        std::vector<int64_t> expectedGrid;
        std::vector<int> expectedDirections;
    };
    const Case cases[] = {
        // The second tap comes between the first pass and the next line, which ends the first
        // attack without a pass.
        {"second tap during a Blade tap",
         {{100, true}, {200, false}, {7000, true}, {7100, false}},
         {6000, 18000},
         {1, 1}},
        // The held second press sustains the running attack; after its release the running attack
        // ends, and the second press's own attack follows one line later.
        {"second press held across lines",
         {{100, true}, {200, false}, {7000, true}, {20000, false}},
         {6000, 12000, 18000, 30000},
         {1, -1, 1, 1}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineDriver driver;
        driver.settings = sixteenths (blade);
        driver.runSilence (48000, c.events);

        EXPECT_EQ (gridSamples (driver.passes), c.expectedGrid);
        // A wrong number of passes does not stop the test above, so the shorter list bounds the
        // index.
        for (size_t i = 0; i < std::min (driver.passes.size(), c.expectedDirections.size()); ++i)
            EXPECT_EQ (driver.passes[i].direction, c.expectedDirections[i]);
        EXPECT_EQ (driver.engine.attackCounter, 2);
    }
}

TEST (AttackScheduler, ANoteChoosesTheAttackOverTheParameter)
{
    EngineDriver driver;
    driver.settings = sixteenths (blade);
    driver.runSilence (48000, tap (100, whirlwind));

    EXPECT_EQ (driver.passes.size(), 8u);
    EXPECT_EQ (driver.engine.currentAttack, whirlwind);
}

TEST (AttackScheduler, ALoopBackHandlesItsGridLinesAgain)
{
    EngineDriver driver (48000.0, 500);
    driver.settings = sixteenths (blade);
    driver.runSilence (20000, {{0, true}});

    // The host jumps back to beat 0 at sample 20,000.
    driver.host.startPpq = -20000.0 / 24000.0;
    driver.runSilence (26000);

    EXPECT_EQ (gridSamples (driver.passes),
               (std::vector<int64_t>{6000, 12000, 18000, 26000, 32000, 38000, 44000}));
}

// A tempo of zero or below becomes 120; a positive one is limited to 1 to 1,000, whether the host
// is synced or not.
TEST (AttackScheduler, BeatClockTempoAndSource)
{
    struct Case
    {
        double bpm;
        bool synced;
        double expectedTempo;
    };
    const Case cases[] = {{0.0, true, 120.0},  {-5.0, false, 120.0},    {0.25, true, 1.0},
                          {10.0, true, 10.0},  {1000.0, false, 1000.0}, {5000.0, true, 1000.0},
                          {133.0, true, 133.0}};

    for (const auto& c : cases)
    {
        PassEngine engine;
        engine.prepare (48000.0, 256);
        std::vector<float> left (256), right (256);
        TransportInfo transport;
        transport.bpm = c.bpm;
        transport.synced = c.synced;
        engine.render (left.data(), right.data(), 256, EngineSettings{}, transport, nullptr, 0);
        EXPECT_DOUBLE_EQ (engine.tempo, c.expectedTempo) << c.bpm;
        EXPECT_EQ (engine.synced, c.synced);
    }
}

TEST (AttackScheduler, OwnClockCarriesOnFromTheLastHostBeat)
{
    PassEngine engine;
    engine.prepare (48000.0, 480);
    std::vector<float> left (480), right (480);
    TransportInfo playing;
    playing.ppqPosition = 8.0;
    playing.synced = true;
    engine.render (left.data(), right.data(), 480, EngineSettings{}, playing, nullptr, 0);
    // The 480 samples last 0.02 beat, so the internal beat ends each block at the position where
    // the next one begins.
    EXPECT_DOUBLE_EQ (engine.internalBeat, 8.02);

    TransportInfo stopped;
    stopped.ppqPosition = 0.0; // ignored while not synced
    engine.render (left.data(), right.data(), 480, EngineSettings{}, stopped, nullptr, 0);
    EXPECT_DOUBLE_EQ (engine.internalBeat, 8.04);
    EXPECT_FALSE (engine.synced);
}

TEST (AttackScheduler, APassWithoutAFreeVoiceStillCounts)
{
    PassEngine engine;
    engine.prepare (48000.0, 256);
    for (auto& voice : engine.voices)
        voice.active = true;

    // With all voices marked active there is none to take the pass: passCount still advances,
    // passSerial does not.
    engine.launchPass (10000, 0.125, EngineSettings{});
    EXPECT_EQ (engine.passCount, 1);
    EXPECT_EQ (engine.passSerial, 0);
}

TEST (AttackScheduler, TooManyGridLinesLeaveTheRestOfTheSubBlockButConsumeItsEvents)
{
    // 1/64 beat at 400 bpm is 112.5 samples: 1,024 lines cover only 115,200 samples.
    PassEngine engine;
    engine.prepare (48000.0, 200000);
    std::vector<float> left (200000), right (200000);
    TransportInfo transport;
    transport.bpm = 400.0;
    EngineSettings settings;
    settings.rateBeats = 0.001;
    const AttackEvent press{150000, true, fromParameter, 1.0f};
    engine.render (left.data(), right.data(), 200000, settings, transport, &press, 1);

    // The press at 150,000 lies beyond the last line handled, yet it must register as held and
    // waiting, or it would be lost with the rest of the block. No pass has been launched for it.
    EXPECT_TRUE (engine.hold);
    EXPECT_TRUE (engine.pending);
    EXPECT_EQ (engine.passSerial, 0);
}
