#include "standalone/JackTransportPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace
{
using veln::JackTransportReading;

JackTransportReading withBarBeatTick (int bar, int beat, int tick, double beatsPerBar, double beatType,
                                      double bpm)
{
    JackTransportReading r;
    r.frameRate = 48000.0;
    r.frame = 96000;
    r.hasBarBeatTick = true;
    r.bar = bar;
    r.beat = beat;
    r.tick = tick;
    r.ticksPerBeat = 1920.0;
    r.beatsPerBar = beatsPerBar;
    r.beatType = beatType;
    r.beatsPerMinute = bpm;
    return r;
}
} // namespace

// Quarter-note positions worked out by hand from bar, beat and tick.
TEST (JackTransportPosition, BarBeatTickBecomeQuarterNotes)
{
    struct Case
    {
        std::string name;
        JackTransportReading reading;
        double bpm, ppq, barStart;
        int numerator, denominator;
    };

    auto offset = withBarBeatTick (1, 1, 0, 4.0, 4.0, 120.0);
    offset.barBeatTickOffset = 12000; // a quarter second at 120 a minute: half a beat later

    const Case cases[]{
        // 4/4 at 120: two bars of four quarters, one beat, half a beat of ticks.
        {"4/4 bar 3 beat 2 and a half", withBarBeatTick (3, 2, 960, 4.0, 4.0, 120.0), 120.0, 9.5, 8.0, 4, 4},
        // 6/8 at 180 eighths a minute is 90 quarters; a bar is three quarters, a beat half of one.
        {"6/8 bar 2 beat 4", withBarBeatTick (2, 4, 0, 6.0, 8.0, 180.0), 90.0, 4.5, 3.0, 6, 8},
        // 3/2 at 60 halves a minute is 120 quarters; a beat is two quarters.
        {"3/2 bar 1 beat 3 and a quarter", withBarBeatTick (1, 3, 480, 3.0, 2.0, 60.0), 120.0, 4.5, 0.0, 3,
         2},
        {"bar, beat and tick taken before the cycle", offset, 120.0, 0.5, 0.0, 4, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bool driven = false;
        const auto info = veln::positionFromJackTransport (c.reading, driven);
        ASSERT_TRUE (info.has_value()) << "a master is there even before the transport rolls";
        EXPECT_FALSE (info->getIsPlaying());
        EXPECT_DOUBLE_EQ (*info->getBpm(), c.bpm);
        EXPECT_DOUBLE_EQ (*info->getPpqPosition(), c.ppq);
        EXPECT_DOUBLE_EQ (*info->getPpqPositionOfLastBarStart(), c.barStart);
        EXPECT_EQ (info->getTimeSignature()->numerator, c.numerator);
        EXPECT_EQ (info->getTimeSignature()->denominator, c.denominator);
        EXPECT_EQ (*info->getTimeInSamples(), 96000);
        EXPECT_DOUBLE_EQ (*info->getTimeInSeconds(), 2.0);
    }
}

// Nobody drives the transport until bar, beat and tick come or it rolls; a transport rolled
// without them is followed by its frame and playing state only.
TEST (JackTransportPosition, FollowsFramesOnlyOnceTheTransportHasRolled)
{
    bool driven = false;
    JackTransportReading r;
    r.frameRate = 48000.0;
    r.frame = 0;
    EXPECT_FALSE (veln::positionFromJackTransport (r, driven).has_value());

    r.rolling = true;
    r.frame = 24000;
    auto info = veln::positionFromJackTransport (r, driven);
    ASSERT_TRUE (info.has_value());
    EXPECT_TRUE (info->getIsPlaying());
    EXPECT_EQ (*info->getTimeInSamples(), 24000);
    EXPECT_DOUBLE_EQ (*info->getTimeInSeconds(), 0.5);
    EXPECT_FALSE (info->getBpm().hasValue());
    EXPECT_FALSE (info->getPpqPosition().hasValue());

    r.rolling = false;
    info = veln::positionFromJackTransport (r, driven);
    ASSERT_TRUE (info.has_value()) << "stopped after rolling: the transport is still followed";
    EXPECT_FALSE (info->getIsPlaying());
}

// A relocation reaches the master a cycle late: that cycle has a frame but no bar, beat and
// tick, and must not hand the effect back to its own clock, which would slice while the
// transport stands.
TEST (JackTransportPosition, KeepsFollowingACycleWithoutTheMastersAnswer)
{
    bool driven = false;
    ASSERT_TRUE (
        veln::positionFromJackTransport (withBarBeatTick (1, 1, 0, 4.0, 4.0, 120.0), driven).has_value());

    JackTransportReading relocated;
    relocated.frameRate = 48000.0;
    relocated.frame = 480000;
    const auto info = veln::positionFromJackTransport (relocated, driven);
    ASSERT_TRUE (info.has_value());
    EXPECT_FALSE (info->getIsPlaying());
    EXPECT_EQ (*info->getTimeInSamples(), 480000);
    EXPECT_FALSE (info->getPpqPosition().hasValue());
}

// A master's numbers that could not describe a timeline count as no bar, beat and tick.
TEST (JackTransportPosition, IgnoresBarBeatTickThatCannotBe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const JackTransportReading broken[]{
        withBarBeatTick (0, 1, 0, 4.0, 4.0, 120.0), withBarBeatTick (1, 0, 0, 4.0, 4.0, 120.0),
        withBarBeatTick (1, 1, 0, 0.0, 4.0, 120.0), withBarBeatTick (1, 1, 0, 4.0, 0.0, 120.0),
        withBarBeatTick (1, 1, 0, 4.0, 4.0, 0.0),   withBarBeatTick (1, 1, 0, 4.0, 4.0, nan),
    };
    for (const auto& reading : broken)
    {
        bool driven = false;
        EXPECT_FALSE (veln::positionFromJackTransport (reading, driven).has_value());

        auto rolling = reading;
        rolling.rolling = true;
        const auto info = veln::positionFromJackTransport (rolling, driven);
        ASSERT_TRUE (info.has_value());
        EXPECT_FALSE (info->getBpm().hasValue());
        EXPECT_FALSE (info->getPpqPosition().hasValue());
    }
}
