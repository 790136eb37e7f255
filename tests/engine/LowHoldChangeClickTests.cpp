#include "EngineTestSupport.h"
#include "SoundMeasures.h"

#include <gtest/gtest.h>

// Moving Low Hold while an attack runs must not click, neither in the dry signal at once nor in
// the passes when they reach that moment in the delay line.

namespace
{
constexpr double fs = 48000.0;

/** The product's defaults with Continuous on, but no air: its noise would hide a click. */
EngineSettings continuousDefaults (double lowHoldHz)
{
    auto s = defaultSoundWithoutAir();
    s.lowHoldHz = lowHoldHz;
    return s;
}

/** A -12 dBFS 100 Hz sine through a held attack, with Low Hold following `lowHoldAt` block by
    block (its argument is the block's first sample). Returns both channels, one after the other. */
template<typename LowHoldAt>
std::vector<float> render (size_t length, LowHoldAt lowHoldAt)
{
    EngineDriver driver (fs, 256);
    auto left = sound::sine (length, fs, 100.0, 0.25);
    auto right = left;

    for (size_t start = 0; start < length; start += 256)
    {
        const auto end = (long)std::min (start + 256, length);
        driver.settings = continuousDefaults (lowHoldAt ((int64_t)start));
        std::vector<float> blockLeft (left.begin() + (long)start, left.begin() + end);
        std::vector<float> blockRight (right.begin() + (long)start, right.begin() + end);
        driver.run (blockLeft, blockRight,
                    start == 0 ? std::vector<TimedEvent>{{0, true}} : std::vector<TimedEvent>{});
        std::copy (blockLeft.begin(), blockLeft.end(), left.begin() + (long)start);
        std::copy (blockRight.begin(), blockRight.end(), right.begin() + (long)start);
    }

    left.insert (left.end(), right.begin(), right.end());
    return left;
}

/** HF9k over [from, to) of both channels of a render. */
double clickDb (const std::vector<float>& stereo, size_t from, size_t to)
{
    const size_t length = stereo.size() / 2;
    const std::vector<float> left (stereo.begin(), stereo.begin() + (long)length);
    const std::vector<float> right (stereo.begin() + (long)length, stereo.end());
    return std::max (sound::highPassedPeakDb (left, fs, from, to),
                     sound::highPassedPeakDb (right, fs, from, to));
}
} // namespace

TEST (LowHoldChangeClick, SwitchingRetuningOrSweepingDuringAnAttackIsAsCleanAsHoldingIt)
{
    const size_t change = 115968; // beat 4.832, on a block edge
    const size_t sweepLength = 48000, length = change + sweepLength + 24000;

    struct Move
    {
        const char* name;
        double from, to;
        bool sweep; // false: one step at `change`; true: block by block over a second from there
    };
    const Move moves[] = {
        {"120 Hz to Off", 120.0, 0.0, false},         {"Off to 120 Hz", 0.0, 120.0, false},
        {"120 Hz to 300 Hz", 120.0, 300.0, false},    {"300 Hz to 60 Hz", 300.0, 60.0, false},
        {"sweep 60 Hz to 300 Hz", 60.0, 300.0, true}, {"sweep 300 Hz to Off", 300.0, 0.0, true},
    };

    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.name);
        auto path = [&] (int64_t start)
        {
            if (start < (int64_t)change)
                return m.from;
            if (!m.sweep)
                return m.to;
            const double t = (double)(start - (int64_t)change) / (double)sweepLength;
            return m.from + (m.to - m.from) * std::min (t, 1.0);
        };

        // The reference is the louder of the two settings held throughout: a pass that carries
        // more after the change brings its own highs.
        const auto heldFrom = render (length, [&] (int64_t) { return m.from; });
        const auto heldTo = render (length, [&] (int64_t) { return m.to; });
        const auto moved = render (length, path);

        // At once in the dry signal, then where the passes read the moment of the change.
        const size_t end = m.sweep ? change + sweepLength + 9600 : change + 9600;
        for (const auto& [from, to] :
             {std::pair<size_t, size_t>{change - 480, change + 240}, {change + 240, end}})
        {
            const double reference = std::max (clickDb (heldFrom, from, to), clickDb (heldTo, from, to));
            const double got = clickDb (moved, from, to);
            EXPECT_LE (got, reference + 6.0) << "samples " << from << " to " << to;
        }
    }
}
