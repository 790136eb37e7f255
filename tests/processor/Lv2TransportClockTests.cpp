#include "Lv2TransportClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// At 120 quarter notes a minute and 48 kHz, one sample is 1/24000 of a quarter note.
constexpr double quartersPerSample120 = 120.0 / 60.0 / rate;

Lv2TimePosition rolling (double bpm, double beatsPerBar, double beatUnit)
{
    Lv2TimePosition p;
    p.speed = 1.0;
    p.beatsPerMinute = bpm;
    p.beatsPerBar = beatsPerBar;
    p.beatUnit = beatUnit;
    return p;
}
} // namespace

TEST (Lv2TransportClock, KnowsNothingUntilTheHostSendsAPosition)
{
    Lv2TransportClock clock (rate);
    clock.beginBlock (512);
    clock.beginBlock (512);
    EXPECT_FALSE (clock.isKnown());

    auto p = rolling (120.0, 4.0, 4.0);
    p.beat = 3.0;
    clock.receive (p);
    EXPECT_TRUE (clock.isKnown());

    clock.forget();
    clock.beginBlock (512);
    EXPECT_FALSE (clock.isKnown());
    EXPECT_FALSE (clock.current().ppq.has_value());
}

// Each case: one message in the first block, then blocks of 512 samples; the expected values
// are those at the first sample of the block the case names, worked out by hand.
TEST (Lv2TransportClock, RunsTheHostsTransportOnBetweenMessages)
{
    struct Case
    {
        std::string name;
        Lv2TimePosition message;
        int blocksLater;
        double ppq, barStart;
        long long bar;
        bool playing;
        int numerator, denominator;
    };

    std::vector<Case> cases;
    {
        // Bar and beat in the bar, as some hosts send them: bar 2 (from 0), beat 1.5 of 4/4.
        auto m = rolling (120.0, 4.0, 4.0);
        m.bar = 2;
        m.barBeat = 1.5;
        cases.push_back (
            {"bar and beat in the bar", m, 3, 9.5 + 1536 * quartersPerSample120, 8.0, 2, true, 4, 4});
    }
    {
        // A beat count instead: beat 10 of 4/4 lies in bar 2, which starts at beat 8.
        auto m = rolling (120.0, 4.0, 4.0);
        m.beat = 10.0;
        cases.push_back ({"beat count", m, 0, 10.0, 8.0, 2, true, 4, 4});
    }
    {
        // 6/8: beats are eighths. Bar 1 starts at eighth 6 (quarter 3); eighth 9 is quarter 4.5.
        // The tempo stays in quarter notes a minute, as hosts send it whatever the meter.
        auto m = rolling (90.0, 6.0, 8.0);
        m.bar = 1;
        m.barBeat = 3.0;
        cases.push_back ({"six eight", m, 1, 4.5 + 512.0 * 90.0 / 60.0 / rate, 3.0, 1, true, 6, 8});
    }
    {
        // Across a bar line: beat 3.9 of bar 0 plus ten blocks (5120 samples, 0.2133 quarters)
        // is 4.1133, in bar 1.
        auto m = rolling (120.0, 4.0, 4.0);
        m.bar = 0;
        m.barBeat = 3.9;
        cases.push_back ({"across a bar line", m, 10, 3.9 + 5120 * quartersPerSample120, 4.0, 1, true, 4, 4});
    }
    {
        // Stopped: the position holds still however many blocks pass.
        auto m = rolling (120.0, 4.0, 4.0);
        m.speed = 0.0;
        m.bar = 5;
        m.barBeat = 2.0;
        cases.push_back ({"stopped", m, 40, 22.0, 20.0, 5, false, 4, 4});
    }
    {
        // Half speed: the beat moves at half the tempo's pace.
        auto m = rolling (120.0, 4.0, 4.0);
        m.speed = 0.5;
        m.beat = 1.0;
        cases.push_back ({"half speed", m, 2, 1.0 + 0.5 * 1024 * quartersPerSample120, 0.0, 0, true, 4, 4});
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lv2TransportClock clock (rate);
        clock.beginBlock (512);
        clock.receive (c.message);
        for (int i = 0; i < c.blocksLater; ++i)
            clock.beginBlock (512);

        const auto& p = clock.current();
        ASSERT_TRUE (p.ppq && p.ppqBarStart && p.bar && p.bpm && p.numerator && p.denominator);
        EXPECT_NEAR (*p.ppq, c.ppq, 1.0e-9);
        EXPECT_NEAR (*p.ppqBarStart, c.barStart, 1.0e-9);
        EXPECT_EQ (*p.bar, c.bar);
        EXPECT_EQ (p.playing, c.playing);
        EXPECT_EQ (*p.numerator, c.numerator);
        EXPECT_EQ (*p.denominator, c.denominator);
    }
}

// Ardour, rendering a session from 0, runs a block that leads up to 0 first and describes it as
// stopped at a negative frame, with bar 0 and beat 0; a stopped transport never sits there.
// Each case: its blocks in turn, each with the message it begins with, if any; the values are
// those of the last block's first sample, worked out by hand.
TEST (Lv2TransportClock, ASpeedOfZeroBeforeTheTimelinesStartIsARunUpToIt)
{
    struct Step
    {
        int samples;
        std::optional<Lv2TimePosition> message;
    };

    struct Case
    {
        std::string name;
        double sampleRate;
        std::vector<Step> steps;
        bool playing;
        double ppq, barStart;
        long long bar, frame;
    };

    const auto ardour = [] (double speed, double frame, double barBeat)
    {
        auto m = rolling (120.0, 4.0, 4.0);
        m.speed = speed;
        m.frame = frame;
        m.bar = 0;
        m.barBeat = barBeat;
        return m;
    };
    auto sixEight = rolling (90.0, 6.0, 8.0);
    sixEight.speed = 0.0;
    sixEight.frame = -4410;
    sixEight.bar = 0;
    sixEight.barBeat = 0.0;

    const std::vector<Case> cases{
        // 768 samples before 0 are 0.032 quarters, in the bar before bar 0.
        {"the run-up itself", rate, {{768, ardour (0.0, -768, 0.0)}}, true, -0.032, -4.0, -1, -768},
        {"Ardour rolls on from 0",
         rate,
         {{768, ardour (0.0, -768, 0.0)}, {256, ardour (1.0, 0, 0.0)}, {1024, {}}},
         true,
         256 * quartersPerSample120,
         0.0,
         0,
         256},
        // Over two blocks, then nothing: the transport stands at 0 from the third block on.
        {"a host that says no more",
         rate,
         {{512, ardour (0.0, -1000, 0.0)}, {512, {}}, {512, {}}, {512, {}}},
         false,
         0.0,
         0.0,
         0,
         0},
        {"the second block of a run-up",
         rate,
         {{512, ardour (0.0, -1000, 0.0)}, {512, {}}},
         true,
         -488 * quartersPerSample120,
         -4.0,
         -1,
         -488},
        // 4410 samples at 44.1 kHz and 90 bpm are 0.15 quarters, 0.3 eighths: bar -1 of 6/8
        // begins six eighths (three quarters) before 0.
        {"six eight at 44.1 kHz", 44100.0, {{4096, sixEight}}, true, -0.15, -3.0, -1, -4410},
        // Stopped on the timeline, as Ardour is before it renders: nothing moves.
        {"stopped at frame 256", rate, {{1024, ardour (0.0, 256, 0.0)}, {1024, {}}}, false, 0.0, 0.0, 0, 256},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lv2TransportClock clock (c.sampleRate);
        for (const auto& step : c.steps)
        {
            clock.beginBlock (step.samples);
            if (step.message)
                clock.receive (*step.message);
        }

        const auto& p = clock.current();
        ASSERT_TRUE (p.ppq && p.ppqBarStart && p.bar && p.frame);
        EXPECT_EQ (p.playing, c.playing);
        EXPECT_NEAR (*p.ppq, c.ppq, 1.0e-12);
        EXPECT_NEAR (*p.ppqBarStart, c.barStart, 1.0e-12);
        EXPECT_EQ (*p.bar, c.bar);
        EXPECT_EQ (*p.frame, c.frame);
    }
}

TEST (Lv2TransportClock, AMessageInsideABlockIsMovedBackToTheBlocksStart)
{
    Lv2TransportClock clock (rate);
    clock.beginBlock (512);
    auto m = rolling (120.0, 4.0, 4.0);
    m.beat = 10.0;
    m.frame = 96100;
    m.eventFrame = 100;
    clock.receive (m);

    ASSERT_TRUE (clock.current().ppq && clock.current().frame);
    EXPECT_NEAR (*clock.current().ppq, 10.0 - 100 * quartersPerSample120, 1.0e-12);
    EXPECT_EQ (*clock.current().frame, 96000);

    clock.beginBlock (512);
    EXPECT_NEAR (*clock.current().ppq, 10.0 + 412 * quartersPerSample120, 1.0e-12);
    EXPECT_EQ (*clock.current().frame, 96512);
}

// Some hosts send only what changed: the new speed when the transport starts or stops, the new
// tempo when it changes. Such a message k samples into a block leaves the position as it was up
// to there; the block's first sample is then reported where the new rate would have had it, so
// sample k and the next block are where the host is. Each case: a full position at the start
// of the first block (beat 6, frame 12000), blocks of 256 samples, the change 64 samples into
// the second; the values are those of the second and third blocks, worked out by hand.
TEST (Lv2TransportClock, AChangeOfSpeedOrTempoInsideABlockTakesEffectWhereItArrived)
{
    constexpr double q = quartersPerSample120;

    struct Case
    {
        std::string name;
        double speedBefore;
        Lv2TimePosition change;
        bool playing;
        double secondPpq, thirdPpq;
        long long secondFrame, thirdFrame;
    };

    Lv2TimePosition start, stop, slower;
    start.speed = 1.0;
    stop.speed = 0.0;
    slower.beatsPerMinute = 60.0;

    const std::vector<Case> cases{
        // Stopped at 6 until sample 64, rolling from there: 192 samples on by the third block.
        {"start", 0.0, start, true, 6.0 - 64 * q, 6.0 + 192 * q, 11936, 12192},
        // Rolling 256 + 64 samples, then stopped there for good.
        {"stop", 1.0, stop, false, 6.0 + 320 * q, 6.0 + 320 * q, 12320, 12320},
        // 320 samples at 120 bpm, then 192 at 60 bpm (half a quarter per sample as far).
        {"tempo", 1.0, slower, true, 6.0 + 288 * q, 6.0 + 320 * q + 96 * q, 12256, 12512},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lv2TransportClock clock (rate);
        clock.beginBlock (256);
        auto first = rolling (120.0, 4.0, 4.0);
        first.speed = c.speedBefore;
        first.beat = 6.0;
        first.frame = 12000;
        clock.receive (first);

        clock.beginBlock (256);
        auto change = c.change;
        change.eventFrame = 64;
        clock.receive (change);
        ASSERT_TRUE (clock.current().ppq && clock.current().frame);
        EXPECT_EQ (clock.current().playing, c.playing);
        EXPECT_NEAR (*clock.current().ppq, c.secondPpq, 1.0e-12);
        EXPECT_EQ (*clock.current().frame, c.secondFrame);

        clock.beginBlock (256);
        ASSERT_TRUE (clock.current().ppq && clock.current().frame);
        EXPECT_NEAR (*clock.current().ppq, c.thirdPpq, 1.0e-12);
        EXPECT_EQ (*clock.current().frame, c.thirdFrame);
    }
}

// Each case: a good position (beat 2 of bar 0 in 4/4, frame 4000) and then, in the same block,
// a message with values no host can mean; the clock takes what is usable, never runs its
// arithmetic on the rest, and one block later reports what is written here.
TEST (Lv2TransportClock, NonsenseFromTheHostIsNotTaken)
{
    constexpr double q = quartersPerSample120;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        std::string name;
        Lv2TimePosition message;
        std::optional<double> ppq, barStart;
        std::optional<long long> bar;
        int numerator = 4;
    };

    std::vector<Case> cases;
    {
        Lv2TimePosition m;
        m.beatsPerMinute = 0.0;
        m.beatsPerBar = -3.0;
        m.beatUnit = 4.0;
        m.beat = nan;
        cases.push_back ({"not numbers, not positive", m, 2.0 + 512 * q, 0.0, 0});
    }
    {
        Lv2TimePosition m;
        m.beat = 1.0e300;
        m.barBeat = 0.5;
        cases.push_back ({"beat beyond any timeline", m, 2.0 + 512 * q, 0.0, 0});
    }
    {
        // The beat is good: taken, with its bar worked out from the meter instead.
        Lv2TimePosition m;
        m.beat = 5.0;
        m.barBeat = -1.0e300;
        cases.push_back ({"beat in the bar beyond any timeline", m, 5.0 + 512 * q, 4.0, 1});
    }
    {
        Lv2TimePosition m;
        m.bar = 9.3e18;
        m.barBeat = 1.0;
        cases.push_back ({"bar beyond any timeline", m, 2.0 + 512 * q, 0.0, 0});
    }
    {
        Lv2TimePosition m;
        m.frame = 9.3e18;
        cases.push_back ({"frame beyond any timeline", m, 2.0 + 512 * q, 0.0, 0});
    }
    {
        // A bar of 4e-300 quarter notes (shown as one beat): the beat runs on, bars are no
        // longer counted.
        Lv2TimePosition m;
        m.beatsPerBar = 1.0e-300;
        m.beatUnit = 4.0;
        cases.push_back ({"bars too short to count", m, 2.0 + 512 * q, std::nullopt, std::nullopt, 1});
    }
    {
        // One block at this tempo runs the beat past every timeline: it is forgotten.
        Lv2TimePosition m;
        m.beatsPerMinute = 1.0e300;
        cases.push_back (
            {"tempo that runs out of the timeline", m, std::nullopt, std::nullopt, std::nullopt});
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Lv2TransportClock clock (rate);
        clock.beginBlock (512);
        auto good = rolling (120.0, 4.0, 4.0);
        good.beat = 2.0;
        good.frame = 4000;
        clock.receive (good);
        clock.receive (c.message);
        clock.beginBlock (512);

        const auto& p = clock.current();
        ASSERT_EQ (p.ppq.has_value(), c.ppq.has_value());
        if (c.ppq)
        {
            EXPECT_NEAR (*p.ppq, *c.ppq, 1.0e-9);
        }
        ASSERT_EQ (p.ppqBarStart.has_value(), c.barStart.has_value());
        if (c.barStart)
        {
            EXPECT_NEAR (*p.ppqBarStart, *c.barStart, 1.0e-9);
        }
        ASSERT_EQ (p.bar.has_value(), c.bar.has_value());
        if (c.bar)
        {
            EXPECT_EQ (*p.bar, *c.bar);
        }
        ASSERT_TRUE (p.frame && p.numerator);
        EXPECT_EQ (*p.frame, 4512);
        EXPECT_EQ (*p.numerator, c.numerator);
    }
}
