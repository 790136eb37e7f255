#include "EngineTestSupport.h"
#include "SoundMeasures.h"

#include <complex>
#include <gtest/gtest.h>

// What Low Hold lets move and what it keeps in place, measured with steady sines through the
// engine: the passes read the delay line, so its contents are what moves.

namespace
{
/** Amplitude and phase of the tone at `hz` in x[from, from + length), by a least-squares fit of
    a sine and a cosine: exact for a pure tone whatever the window's length. */
std::complex<double> toneAt (const std::vector<double>& x, size_t from, size_t length, double hz,
                             double sampleRate)
{
    double ss = 0.0, sc = 0.0, cc = 0.0, xs = 0.0, xc = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double w = 2.0 * sound::pi * hz * (double)(from + i) / sampleRate;
        const double s = std::sin (w), c = std::cos (w);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        xs += x[from + i] * s;
        xc += x[from + i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det; // sine part
    const double b = (xc * ss - xs * sc) / det; // cosine part
    return {a, b};
}

/** The share that moves when the split is the input minus a fourth-order Butterworth low-pass,
    from the analogue prototype at w = tone / cutoff: above the crossover, the level that passes
    have always carried. */
double butterworthComplementDb (double w)
{
    const std::complex<double> s (0.0, w);
    std::complex<double> lowPass = 1.0;
    for (int k = 1; k <= 2; ++k)
        lowPass /= s * s + 2.0 * std::sin ((2.0 * k - 1.0) * sound::pi / 8.0) * s + 1.0;
    return sound::toDb (std::abs (1.0 - lowPass));
}

/** Runs a steady sine through the engine with no attack and returns what went into the delay
    line, sample by sample. */
std::vector<double> delayLineContents (double sampleRate, double lowHoldHz, double toneHz, size_t length)
{
    EngineDriver driver (sampleRate, 512);
    driver.settings = sixteenths (AttackType::shuriken);
    driver.settings.lowHoldHz = lowHoldHz;

    std::vector<double> line;
    driver.afterBlock = [&] (int64_t blockStart, int n)
    {
        for (int i = 0; i < n; ++i)
            line.push_back (driver.engine.sourceLine[(size_t)((blockStart + i) & driver.engine.sourceMask)]);
    };

    auto left = sound::sine (length, sampleRate, toneHz, 0.25);
    auto right = left;
    driver.run (left, right);
    return line;
}
} // namespace

TEST (LowHoldCrossover, WhatMovesFallsSteeplyBelowTheFrequencyAndStaysAsItWasAbove)
{
    struct Point
    {
        double ratio;     // tone over the Low Hold frequency
        double ceilingDb; // moves at or below this
    };
    // Two and four octaves down, then around the frequency itself, where no bump may rise.
    const Point points[] = {{0.25, -40.0}, {0.5, -20.0}, {0.7, 0.5}, {0.85, 0.5}, {1.0, 0.5}, {1.4, 0.5}};

    for (const double sampleRate : {44100.0, 48000.0, 192000.0})
        for (const double lowHoldHz : {20.0, 60.0, 120.0, 300.0})
        {
            // Half a second lets the crossover settle; a second holds five cycles of the lowest tone.
            const size_t settle = (size_t)sampleRate / 2, measured = (size_t)sampleRate;
            auto levelDb = [&] (double hz)
            {
                const auto line = delayLineContents (sampleRate, lowHoldHz, hz, settle + measured);
                return sound::toDb (std::abs (toneAt (line, settle, measured, hz, sampleRate)) / 0.25);
            };

            for (const auto& p : points)
            {
                const double db = levelDb (p.ratio * lowHoldHz);
                EXPECT_LE (db, p.ceilingDb)
                    << sampleRate << " Hz, Low Hold " << lowHoldHz << ", tone at " << p.ratio << " f";
            }

            // From twice the frequency up, the passes keep the level they have always had.
            for (const double hz : {2.0 * lowHoldHz, 1000.0})
            {
                const double db = levelDb (hz);
                EXPECT_NEAR (db, butterworthComplementDb (hz / lowHoldHz), 1.0)
                    << sampleRate << " Hz, Low Hold " << lowHoldHz << ", tone at " << hz << " Hz";
            }
        }
}

namespace
{
/** One long Blade pass in front of the head at Doppler 0, Slice, no air: around its closest point
    it is the delay line read two samples late, panned and scaled. */
EngineSettings unmovedPass (double lowHoldHz)
{
    EngineSettings s;
    s.attack = AttackType::blade;
    s.rateBeats = 1.0;
    s.length = 1.0;
    s.sharpness = 0.0;
    s.doppler = 0.0;
    s.air = 0.0;
    s.colour = 0.0;
    s.output = OutputMode::speakers;
    s.blend = BlendMode::slice;
    s.intensityDb = 0.0;
    s.lowHoldHz = lowHoldHz;
    return s;
}

struct StillAndPass
{
    std::vector<double> still, pass; // left channel
    int64_t closest = 0;
};

StillAndPass renderUnmovedPass (double lowHoldHz, double toneHz, double amplitude)
{
    EngineDriver driver (48000.0, 512);
    driver.settings = unmovedPass (lowHoldHz);

    StillAndPass out;
    driver.afterBlock = [&] (int64_t, int n)
    {
        for (int i = 0; i < n; ++i)
            out.pass.push_back (driver.engine.wetLeft[(size_t)i]);
    };

    const size_t length = 48000;
    auto left = sound::sine (length, 48000.0, toneHz, amplitude);
    auto right = left;
    driver.run (left, right, {{0, true}, {100, false}});

    for (size_t i = 0; i < length; ++i)
        out.still.push_back ((double)left[i] - out.pass[i]);
    out.closest = driver.passes.at (0).gridSample;
    return out;
}
} // namespace

TEST (LowHoldCrossover, WhatStaysAndAnUnmovedPassAddUpFlat)
{
    const double amplitude = 0.1;
    const size_t halfWindow = 960; // ±20 ms around the closest point, where the pass barely changes

    for (const double lowHoldHz : {60.0, 120.0, 300.0})
    {
        // The pass's own gain, read three octaves up, where nothing stays.
        const auto reference = renderUnmovedPass (lowHoldHz, 8.0 * lowHoldHz, amplitude);
        const size_t from = (size_t)reference.closest - halfWindow;
        const double passGain =
            std::abs (toneAt (reference.pass, from, 2 * halfWindow, 8.0 * lowHoldHz, 48000.0)) / amplitude;

        for (const double ratio : {0.25, 0.5, 0.7, 1.0, 1.4, 2.0, 4.0})
        {
            const double hz = ratio * lowHoldHz;
            const auto r = renderUnmovedPass (lowHoldHz, hz, amplitude);
            std::vector<double> sum (r.still.size());
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] = r.still[i] + r.pass[i] / passGain;

            const double db =
                sound::toDb (std::abs (toneAt (sum, from, 2 * halfWindow, hz, 48000.0)) / amplitude);
            EXPECT_NEAR (db, 0.0, 1.0) << "Low Hold " << lowHoldHz << ", tone at " << hz << " Hz";
        }
    }
}
