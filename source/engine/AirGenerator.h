#pragma once

#include "SvfSection.h"

#include <array>
#include <cmath>
#include <cstdint>

/** The air noise: white noise given the spectral envelope of the input by a 12-band vocoder
    (250 Hz to 12 kHz in equal ratios), plus a little broadband noise that follows the input's
    long-term level. Runs every sample so its envelopes are settled when a pass begins. */
class AirGenerator
{
public:
    static constexpr int numBands = 12;

    /** Coefficients, and the per-band gains that give each noise band unit RMS. */
    void prepareAir (double sampleRate);
    void resetAir();

    double nextAirSample (double x) noexcept
    {
        const double w1 = nextNoise (noiseState1);

        double sum = 0.0;
        for (int i = 0; i < numBands; ++i)
        {
            analysis[i].step (x);
            envelope[i].step (std::abs (analysis[i].bandPass()));
            noiseBands[i].step (w1);
            sum += noiseBands[i].bandPass() * bandGain[i] * 1.25 * std::max (envelope[i].low, 0.0);
        }

        powerState += (x * x - powerState) * powerCoef;
        const double w2 = nextNoise (noiseState2);
        return 0.3 * std::sqrt (powerState) * w2 + 0.7 * sum;
    }

    /** Band edges: lo(i) = 250 × 48^(i/12), hi(i) = lo(i + 1). */
    static double bandLow (int band) noexcept { return 250.0 * std::pow (48.0, band / 12.0); }
    static double bandCentre (int band) noexcept { return std::sqrt (bandLow (band) * bandLow (band + 1)); }

    /** xorshift32, scaled to a uniform value of unit variance. */
    static double nextNoise (uint32_t& x) noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return ((double)x * 0x1.0p-32 * 2.0 - 1.0) * 1.7320508075688772;
    }

    std::array<SvfSection, numBands> analysis{};
    std::array<SvfSection, numBands> noiseBands{};
    std::array<SvfSection, numBands> envelope{};
    std::array<double, numBands> bandGain{};
    uint32_t noiseState1 = 19088743u;
    uint32_t noiseState2 = 124076833u;
    double powerCoef = 0.0;
    double powerState = 0.0;
};
