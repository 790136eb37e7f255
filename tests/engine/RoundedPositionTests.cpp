#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Some hosts report the beat position rounded to ticks, so from one block to the next it may
// step back by up to a tick against the engine's own clock. That is the same timeline: no grid
// line may be handled twice and no attack cut short. A real jump back still starts the grid
// over.

namespace
{
using enum AttackType;

struct Positions
{
    const char* name;
    double step; // beats; 0 = exact
};
const Positions roundings[] = {{"rounded to 1/1920 beat", 1.0 / 1920.0},
                               {"rounded to 1/960 beat", 1.0 / 960.0}};

/** A rendering of the same session with the host's positions exact or rounded. */
struct Session
{
    const char* name;
    AttackType attack;
    std::vector<TimedEvent> events;
    int64_t length;
    double loopBackBeats = 0.0; // > 0: the host jumps back this far at the middle
};

EngineDriver play (const Session& s, double positionStep)
{
    EngineDriver driver;
    driver.settings = tripletEighths (s.attack, 5);
    driver.host.positionStep = positionStep;
    if (s.loopBackBeats <= 0.0)
    {
        driver.runSilence (s.length, s.events);
        return driver;
    }
    driver.runSilence (s.length / 2, s.events);
    driver.host.startPpq -= s.loopBackBeats;
    driver.runSilence (s.length - s.length / 2, s.events);
    return driver;
}

int64_t flaggedSamples (const std::vector<uint8_t>& flags)
{
    int64_t count = 0;
    for (auto f : flags)
        count += f;
    return count;
}
} // namespace

TEST (RoundedPositions, PassesLandOnTheSameLinesAsWithExactPositions)
{
    const Session sessions[] = {
        // Continuous: a hold from the start; one pass per grid line, 24 in four seconds.
        {"held for four seconds", graze, {{0, true}}, 192000},
        {"a Shuriken tap of five", shuriken, {{1000, true}, {1100, false}}, 60000},
        {"a Whirlwind tap of eight", whirlwind, {{1000, true}, {1100, false}}, 96000},
        {"held across a loop back by one bar", blade, {{0, true}}, 192000, 4.0},
        {"held across a loop back by one beat", blade, {{0, true}}, 192000, 1.0},
    };

    for (const auto& s : sessions)
    {
        const auto exact = play (s, 0.0);
        ASSERT_GE (exact.passes.size(), 5u) << s.name;

        // Every line had a pass of its own, each one Rate step after the previous, except that a
        // loop goes back.
        for (size_t i = 1; i < exact.passes.size() && s.loopBackBeats == 0.0; ++i)
            EXPECT_EQ (exact.passes[i].gridSample - exact.passes[i - 1].gridSample, 8000) << s.name;

        for (const auto& rounding : roundings)
        {
            const auto where = std::string (s.name) + ", " + rounding.name;
            const auto rounded = play (s, rounding.step);
            // The host's rounding moves a grid line by at most half its step.
            const int64_t within = (int64_t)std::ceil (rounding.step / 2.0 * 24000.0);

            ASSERT_EQ (rounded.passes.size(), exact.passes.size()) << where;
            for (size_t i = 0; i < exact.passes.size(); ++i)
            {
                EXPECT_NEAR ((double)rounded.passes[i].gridSample, (double)exact.passes[i].gridSample,
                             (double)within)
                    << where << ", pass " << i;
                EXPECT_NEAR ((double)rounded.passes[i].passStart, (double)exact.passes[i].passStart,
                             (double)within)
                    << where << ", pass " << i;
            }
            EXPECT_NEAR ((double)flaggedSamples (rounded.attackFlags),
                         (double)flaggedSamples (exact.attackFlags), 2.0 * (double)within)
                << where;
        }
    }
}

TEST (RoundedPositions, AJumpBackBeyondATickStillStartsTheGridOver)
{
    // 23,000 samples into a hold, after the line at 24,000 has started its pass, the host steps
    // back. One tick (1/960 beat, 25 samples) is rounding: nothing happens again. Two ticks
    // (50 samples) are a jump: the line comes again, now at 24,050, and gets a second pass.
    struct Case
    {
        const char* name;
        double backBeats;
        std::vector<int64_t> expectedLines;
    };
    const Case cases[] = {
        {"back by one tick", 1.0 / 960.0, {8000, 16000, 24000, 32025}},
        {"back by two ticks", 1.0 / 480.0, {8000, 16000, 24000, 24050, 32050}},
    };

    for (const auto& c : cases)
    {
        EngineDriver driver (48000.0, 500);
        driver.settings = tripletEighths (blade);
        driver.runSilence (23000, {{0, true}});
        driver.host.startPpq -= c.backBeats;
        driver.runSilence (12000);

        std::vector<int64_t> lines;
        for (const auto& p : driver.passes)
            lines.push_back (p.gridSample);
        EXPECT_EQ (lines, c.expectedLines) << c.name;
    }
}
