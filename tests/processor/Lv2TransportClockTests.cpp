#include "Lv2TransportClock.h"

#include <gtest/gtest.h>

#include <limits>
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

TEST (Lv2TransportClock, AStartWithoutAPositionRunsOnFromWhereTheTransportStopped)
{
    Lv2TransportClock clock (rate);
    clock.beginBlock (256);
    auto stop = rolling (120.0, 4.0, 4.0);
    stop.speed = 0.0;
    stop.beat = 6.0;
    clock.receive (stop);
    clock.beginBlock (256);

    // Some hosts send only the new speed when the transport starts; the position it stopped at
    // stays, and is not moved back by the message's place in the block.
    Lv2TimePosition start;
    start.speed = 1.0;
    start.eventFrame = 64;
    clock.receive (start);
    EXPECT_TRUE (clock.current().playing);
    EXPECT_DOUBLE_EQ (*clock.current().ppq, 6.0);

    clock.beginBlock (256);
    EXPECT_NEAR (*clock.current().ppq, 6.0 + 256 * quartersPerSample120, 1.0e-12);
}

TEST (Lv2TransportClock, NonsenseFromTheHostLeavesWhatIsKnown)
{
    Lv2TransportClock clock (rate);
    clock.beginBlock (512);
    auto good = rolling (120.0, 4.0, 4.0);
    good.beat = 2.0;
    clock.receive (good);

    Lv2TimePosition bad;
    bad.beatsPerMinute = 0.0;
    bad.beatsPerBar = -3.0;
    bad.beatUnit = 4.0;
    bad.beat = std::numeric_limits<double>::quiet_NaN();
    clock.receive (bad);

    const auto& p = clock.current();
    EXPECT_DOUBLE_EQ (*p.bpm, 120.0);
    EXPECT_EQ (*p.numerator, 4);
    EXPECT_DOUBLE_EQ (*p.ppq, 2.0);
}
