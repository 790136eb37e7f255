/*
 * Sets up and resets the filters, gains and noise behind the air sound. Preparation tunes the
 * three filter banks, measures each noise band over one simulated second, and ends with a reset so
 * that no trace of the measurement remains.
 */
#include "AirGenerator.h"
#include "Pi.h"

#include <algorithm>

void AirGenerator::prepareAir (double sampleRate)
{
    const double envelopeG = std::tan (maths::pi * std::min (0.45 * sampleRate, 40.0) / sampleRate);

    for (std::size_t i = 0; i < numBands; ++i)
    {
        const double lo = bandLow ((int)i), hi = bandLow ((int)i + 1);
        const double centre = std::sqrt (lo * hi);
        // Held below half the sample rate, where the tangent would blow up: at 22050 Hz the limit
        // is 9922.5 Hz.
        const double g = std::tan (maths::pi * std::clamp (centre, 10.0, 0.45 * sampleRate) / sampleRate);

        // The bandwidth keeps the band's own ratio even where the centre had to be clamped.
        const double k = (hi - lo) / centre;
        analysis.setCoefficients (i, g, k);
        noiseBands.setCoefficients (i, g, k);
        envelope.setCoefficients (i, envelopeG, 1.41421356474619);
    }

    // One second of the noise through the bands gives each band's level.
    noiseBands.clear();
    const auto calibrationLength = (int64_t)sampleRate;
    std::array<double, numBands> sums{};
    uint32_t calibrationNoise = 12345u;

    for (int64_t n = 0; n < calibrationLength; ++n)
    {
        const double w = nextNoise (calibrationNoise);
        for (std::size_t i = 0; i < numBands; ++i)
        {
            noiseBands.step (i, w);
            sums[i] += noiseBands.bandPass (i) * noiseBands.bandPass (i);
        }
    }

    // The gain is the inverse of the measured RMS; the floor caps it at a million for a band with
    // almost no output.
    for (std::size_t i = 0; i < numBands; ++i)
        bandGain[i] = 1.0 / std::sqrt (std::max (sums[i] / (double)calibrationLength, 1e-12));

    powerCoef = 1.0 - std::exp (-1.0 / (1.5 * sampleRate));
    resetAir();
}

void AirGenerator::resetAir()
{
    analysis.clear();
    noiseBands.clear();
    envelope.clear();
    // Fixed seeds make the noise repeat exactly after each reset.
    noiseState1 = 19088743u;
    noiseState2 = 124076833u;
    powerState = 0.0;
}
