/*
 * Checks a generator that answers its input with noise shaped by twelve filter bands between 250
 * Hz and 12 kHz. Some tests read the band edges, filter coefficients and calibration gains; others
 * feed in a sine, noise or silence and measure what comes out. The generator carries its state
 * from sample to sample, so a level needed for a later comparison has to be read before more input
 * goes in.
 */
#include "AirGenerator.h"
#include "EngineTestSupport.h"
#include "Pi.h"

#include <gtest/gtest.h>

namespace
{
using maths::pi;

double rms (const std::vector<double>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += v[i] * v[i];
    return std::sqrt (sum / (double)(to - from));
}

// The generator is taken by reference and keeps its state between calls, so a sine followed by
// silence is simply two calls on the same object.
std::vector<double> generate (AirGenerator& air, const std::vector<float>& input)
{
    std::vector<double> out;
    out.reserve (input.size());
    for (float x : input)
        out.push_back (air.nextAirSample (x));
    return out;
}
} // namespace

TEST (AirGenerator, TwelveBandsTile250HzTo12kHzInEqualRatios)
{
    // Band i is centred on 250 × 48^((i + 0.5) / 12), which gives 293.8 Hz for band 0. The table
    // is rounded to whole hertz, hence the tolerance of 0.6.
    const double centres[] = {294, 406, 560, 773, 1068, 1474, 2035, 2810, 3880, 5357, 7397, 10212};
    for (int i = 0; i < (int)AirGenerator::numBands; ++i)
        EXPECT_NEAR (AirGenerator::bandCentre (i), centres[i], 0.6) << i;

    EXPECT_NEAR (AirGenerator::bandLow (0), 250.0, 1e-9);
    EXPECT_NEAR (AirGenerator::bandLow (12), 12000.0, 1e-6);

    AirGenerator air;
    air.prepareAir (48000.0);
    // Q is centre over width: with r = 48^(1/12) = 1.381, sqrt (r) / (r - 1) = 3.086.
    for (double k : air.analysis.k)
        EXPECT_NEAR (1.0 / k, 3.086, 0.001); // the same Q in every band
}

TEST (AirGenerator, ABankOfSectionsStepsExactlyLikeSingleSections)
{
    SvfBank<3> bank;
    SvfSection sections[3];
    for (std::size_t i = 0; i < 3; ++i)
    {
        bank.setCoefficients (i, 0.01 + 0.3 * (double)i, 0.2 + (double)i);
        sections[i].setCoefficients (0.01 + 0.3 * (double)i, 0.2 + (double)i);
    }

    const auto input = testNoise (1000, 77, 1.0f);
    for (float x : input)
        for (std::size_t i = 0; i < 3; ++i)
        {
            bank.step (i, x);
            sections[i].step (x);
            // Compared bit for bit after each sample, so the bank and the single section must do
            // the same arithmetic in the same order; regrouping an expression in one of them can
            // already fail here.
            ASSERT_EQ (bank.low[i], sections[i].low);
            ASSERT_EQ (bank.bandPass (i), sections[i].bandPass());
            ASSERT_EQ (bank.ic1eq[i], sections[i].ic1eq);
        }
}

TEST (AirGenerator, CalibrationGivesEveryNoiseBandUnitLevel)
{
    AirGenerator air;
    air.prepareAir (48000.0);
    AirGenerator again;
    again.prepareAir (48000.0);
    EXPECT_EQ (air.bandGain, again.bandGain);

    // Noise from another seed, through the calibrated bands.
    uint32_t seed = 987654321u;
    std::array<double, AirGenerator::numBands> energy{};
    // A copy, so stepping the filters here leaves the generator's own state alone.
    auto bands = air.noiseBands;
    const int length = 2 * 48000;
    for (int n = 0; n < length; ++n)
    {
        const double w = AirGenerator::nextNoise (seed);
        for (int i = 0; i < (int)AirGenerator::numBands; ++i)
        {
            bands.step ((size_t)i, w);
            const double b = bands.bandPass ((size_t)i) * air.bandGain[(size_t)i];
            energy[(size_t)i] += b * b;
        }
    }
    // The lowest band is the narrowest, about 294 / 3.086 = 95 Hz, so its average settles slowest
    // and needs the two seconds of noise most.
    for (int i = 0; i < (int)AirGenerator::numBands; ++i)
        EXPECT_NEAR (std::sqrt (energy[(size_t)i] / length), 1.0, 0.05) << i;
}

TEST (AirGenerator, ASineGivesAirAroundItsOwnBand)
{
    struct Case
    {
        double hz;
        int band;
    };
    // Each tone lies inside its band without having to be at the centre: band 8 runs from 3302 to
    // 4559 Hz and so holds 4000 Hz.
    const Case cases[] = {{300.0, 0}, {560.0, 2}, {1000.0, 4}, {2035.0, 6}, {4000.0, 8}, {7397.0, 10}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        AirGenerator air;
        air.prepareAir (48000.0);
        const auto out = generate (air, testSine (48000, c.hz, 48000.0, 0.5));

        // Energy per band from an averaged spectrum (20 Hz bins, Hann window, Goertzel) of the
        // last 0.7 s.
        const int segment = 2400;
        std::array<double, AirGenerator::numBands> energy{};
        std::vector<double> windowed ((size_t)segment);
        for (size_t start = 14400; start + segment <= out.size(); start += segment)
        {
            for (int n = 0; n < segment; ++n)
                windowed[(size_t)n] =
                    out[start + (size_t)n] * (0.5 - 0.5 * std::cos (2.0 * pi * n / segment));

            // Bins are 48000 / 2400 = 20 Hz apart, so 13 is the first above 250 Hz (260) and 599
            // the last below 12 kHz (11980).
            for (int bin = 13; bin < 600; ++bin)
            {
                const double coefficient = 2.0 * std::cos (2.0 * pi * bin / segment);
                double s1 = 0.0, s2 = 0.0;
                for (double x : windowed)
                {
                    const double s0 = x + coefficient * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                // The squared magnitude of the bin, taken from the last two recurrence values
                // without working out its phase.
                const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
                for (int i = 0; i < (int)AirGenerator::numBands; ++i)
                    if (bin * 20.0 >= AirGenerator::bandLow (i) && bin * 20.0 < AirGenerator::bandLow (i + 1))
                        energy[(size_t)i] += power;
            }
        }

        const auto loudest = std::max_element (energy.begin(), energy.end()) - energy.begin();
        EXPECT_EQ (loudest, c.band);
        // Direct neighbours are left out because the bands overlap; they only have to stay below
        // the loudest one.
        for (int i = 0; i < (int)AirGenerator::numBands; ++i)
            if (std::abs (i - c.band) >= 2)
                EXPECT_LT (energy[(size_t)i], 0.6 * energy[(size_t)c.band]) << "band " << i;
    }
}

TEST (AirGenerator, SilenceLetsTheAirFadeAway)
{
    AirGenerator air;
    air.prepareAir (48000.0);
    generate (air, testSine (48000, 1000.0, 48000.0, 0.5));
    const double powerBefore = air.powerState;
    const double envelopeBefore = air.envelope.low[4];

    // The band part falls with its 40 Hz envelopes: after 0.1 s only the broadband part is left.
    const auto out = generate (air, std::vector<float> (72000, 0.0f));
    EXPECT_LT (std::abs (air.envelope.low[4]), 1e-3 * envelopeBefore);
    // Samples 4800 to 7200 are 0.1 to 0.15 s into the silence, so the expected level is taken at
    // their middle, 0.125 s. Power has fallen to exp (-0.083) = 0.92 by then, and the level to its
    // root, 0.96.
    const double broadband = 0.3 * std::sqrt (powerBefore * std::exp (-0.125 / 1.5));
    EXPECT_NEAR (rms (out, 4800, 7200), broadband, 0.1 * broadband);

    // The broadband part follows the 1.5 s power follower.
    EXPECT_NEAR (air.powerState, powerBefore * std::exp (-1.5 / 1.5), 0.01 * powerBefore);
}

TEST (AirGenerator, TheTopBandIsClampedAt22050HzButKeepsItsWidth)
{
    AirGenerator air;
    air.prepareAir (22050.0);

    const double ratio = std::pow (48.0, 1.0 / 12.0);
    SvfSection expected;
    // The centre of band 11 would be 10212 Hz; the limit is 0.45 × 22050 = 9922.5 Hz. Only the
    // frequency term moves, while k stays at 1 / 3.086 = 0.324.
    expected.setCoefficients (std::tan (pi * 9922.5 / 22050.0), (ratio - 1.0) / std::sqrt (ratio));
    EXPECT_NEAR (air.analysis.a1[11], expected.a1, 1e-12);
    EXPECT_NEAR (air.analysis.a3[11], expected.a3, 1e-12);
    EXPECT_NEAR (air.analysis.k[11], expected.k, 1e-12);
    EXPECT_EQ (air.noiseBands.a1[11], air.analysis.a1[11]);
}

TEST (AirGenerator, RepeatsExactlyAfterAReset)
{
    AirGenerator air;
    air.prepareAir (44100.0);
    const auto input = testNoise (10000, 11);
    const auto first = generate (air, input);
    air.resetAir();
    // Exact equality needs the noise sequence to start over as well as the filters, and a reset to
    // leave the same state as a fresh prepare.
    EXPECT_EQ (generate (air, input), first);
}
