#pragma once

#include "SvfBank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

/** The air noise: white noise given the spectral envelope of the input by a 12-band vocoder
    (250 Hz to 12 kHz in equal ratios), plus a little broadband noise that follows the input's
    long-term level. Runs every sample so its envelopes are settled when a pass begins. */
class AirGenerator
{
public:
    static constexpr std::size_t numBands = 12;

    /** Coefficients, and the per-band gains that give each noise band unit RMS. */
    void prepareAir (double sampleRate);
    void resetAir();

    double nextAirSample (double x) noexcept
    {
        const double w1 = nextNoise (noiseState1);

        // Band by band on vector registers; the terms are then summed in band order.
        std::array<double, numBands> terms;
        for (std::size_t i = 0; i < numBands; ++i)
        {
            analysis.step (i, x);
            envelope.step (i, std::abs (analysis.bandPass (i)));
            noiseBands.step (i, w1);
            terms[i] = noiseBands.bandPass (i) * bandGain[i] * 1.25 * std::max (envelope.low[i], 0.0);
        }

        double sum = 0.0;
        for (double term : terms)
            sum += term;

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

    SvfBank<numBands> analysis;   // band-pass filters on the input
    SvfBank<numBands> noiseBands; // the same band-pass filters on the white noise
    SvfBank<numBands> envelope;   // 40 Hz low-passes smoothing the rectified analysis bands
    std::array<double, numBands> bandGain{};
    uint32_t noiseState1 = 19088743u;
    uint32_t noiseState2 = 124076833u;
    double powerCoef = 0.0;
    double powerState = 0.0;
};
