#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** Holds an attack from the first sample while a host plays `beats` beats from beat 0 at `bpm`,
    its position advancing at that tempo, and returns the closest points of the passes. */
std::vector<int64_t> heldPassesFromBeatZero (double bpm, double sampleRate, int blockSize, double beats)
{
    EngineDriver driver (sampleRate, blockSize);
    driver.settings = sixteenths (AttackType::blade); // held throughout: a pass on every line
    driver.host.bpm = bpm;
    driver.runSilence ((int64_t)std::llround (beats * sampleRate * 60.0 / bpm), {{0, true}});

    std::vector<int64_t> closestPoints;
    for (const auto& pass : driver.passes)
        closestPoints.push_back (pass.gridSample);
    return closestPoints;
}
} // namespace

TEST (TempoExtremes, EveryGridLineGetsOnePassOnItsBeatAcrossTheTempoRange)
{
    // Three beats of sixteenths are twelve grid lines, at beats 0.25, 0.5 ... 3.0 (beat 0 is
    // where the hold begins, too late for a pass). A pass whose closest point lies past the end
    // has already started when the run ends; it is left out.
    constexpr double beats = 3.0, rate = 0.25, sampleRate = 48000.0;

    for (const double bpm : {5.0, 10.0, 20.0, 120.0, 400.0, 800.0})
        for (const int blockSize : {64, 512, 4096})
        {
            SCOPED_TRACE (std::to_string (bpm) + " bpm in blocks of " + std::to_string (blockSize));
            const double samplesPerBeat = sampleRate * 60.0 / bpm;
            const auto end = std::llround (beats * samplesPerBeat);

            std::vector<int64_t> expected;
            for (int line = 1; line <= (int)(beats / rate); ++line)
                expected.push_back (std::llround (line * rate * samplesPerBeat));

            std::vector<int64_t> played;
            for (const auto sample : heldPassesFromBeatZero (bpm, sampleRate, blockSize, beats))
                if (sample <= end)
                    played.push_back (sample);

            EXPECT_EQ (played, expected);
        }
}

TEST (TempoExtremes, AHostOutsideTheTempoRangeNeverPlaysAGridLineTwice)
{
    // Our clock runs at the nearest tempo of the range while the host's position runs at its
    // own, so passes land beside their lines; but no line may be played again. A host slower
    // than the range gets each line it passes once, early by at most what our faster clock
    // covers of one block and a pass's approach, however long it plays.
    struct Case
    {
        double bpm, sampleRate;
        int blockSize;
        double fromBeat, toBeat;
    };
    const Case cases[] = {
        {0.1, 8000.0, 1024, 0.0, 0.6}, // lines at 0.25 and 0.5
        {0.1, 48000.0, 8192, 0.2, 0.3},    {0.5, 48000.0, 16384, 0.2, 0.55},
        {5000.0, 48000.0, 512, 0.0, 64.0}, {1.0e6, 48000.0, 4096, 0.0, 2000.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.bpm) + " bpm in blocks of " + std::to_string (c.blockSize));
        EngineDriver driver (c.sampleRate, c.blockSize);
        driver.settings = sixteenths (AttackType::blade); // held throughout: a pass on every line
        driver.host.bpm = c.bpm;
        driver.host.startPpq = c.fromBeat;
        const double samplesPerBeat = c.sampleRate * 60.0 / c.bpm;
        driver.runSilence ((int64_t)std::llround ((c.toBeat - c.fromBeat) * samplesPerBeat), {{0, true}});

        const auto firstLine = (int64_t)std::floor (c.fromBeat / 0.25) + 1;
        const auto lines = (int64_t)std::floor (c.toBeat / 0.25) - firstLine + 1;
        EXPECT_LE ((int64_t)driver.passes.size(), lines);
        if (c.bpm >= 1.0)
            continue;

        ASSERT_EQ ((int64_t)driver.passes.size(), lines);
        const double slowdown = 1.0 / c.bpm; // our clock runs at 1 bpm, the slowest we follow
        for (size_t i = 0; i < driver.passes.size(); ++i)
        {
            const double lineBeat = 0.25 * (double)(firstLine + (int64_t)i);
            const auto hostReaches = std::llround ((lineBeat - c.fromBeat) * samplesPerBeat);
            const auto early = hostReaches - driver.passes[i].gridSample;
            EXPECT_GE (early, 0) << "line " << lineBeat;
            EXPECT_LE (early, slowdown * (c.blockSize + driver.passes[i].approach)) << "line " << lineBeat;
        }
    }
}
