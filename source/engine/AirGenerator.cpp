#include "AirGenerator.h"

#include <algorithm>

void AirGenerator::prepareAir (double sampleRate)
{
    constexpr double pi = 3.14159265358979323846;

    for (int i = 0; i < numBands; ++i)
    {
        const double lo = bandLow (i), hi = bandLow (i + 1);
        const double centre = std::sqrt (lo * hi);
        const double f = std::clamp (centre, 10.0, 0.45 * sampleRate);

        // The bandwidth keeps the band's own ratio even where the centre had to be clamped.
        const double k = (hi - lo) / centre;
        analysis[i].setCoefficients (std::tan (pi * f / sampleRate), k);
        noiseBands[i].setCoefficients (std::tan (pi * f / sampleRate), k);

        const double envelopeCutoff = std::min (0.45 * sampleRate, 40.0);
        envelope[i].setCoefficients (std::tan (pi * envelopeCutoff / sampleRate), 1.41421356474619);
    }

    for (auto& band : noiseBands)
        band.clear();

    const int64_t calibrationLength = (int64_t)sampleRate;
    std::array<double, numBands> sums{};
    uint32_t calibrationNoise = 12345u;

    for (int64_t n = 0; n < calibrationLength; ++n)
    {
        const double w = nextNoise (calibrationNoise);
        for (int i = 0; i < numBands; ++i)
        {
            noiseBands[i].step (w);
            const double b = noiseBands[i].bandPass();
            sums[i] += b * b;
        }
    }

    for (int i = 0; i < numBands; ++i)
        bandGain[i] = 1.0 / std::sqrt (std::max (sums[i] / (double)calibrationLength, 1e-12));

    powerCoef = 1.0 - std::exp (-1.0 / (1.5 * sampleRate));
    resetAir();
}

void AirGenerator::resetAir()
{
    for (int i = 0; i < numBands; ++i)
    {
        analysis[i].clear();
        noiseBands[i].clear();
        envelope[i].clear();
    }

    noiseState1 = 19088743u;
    noiseState2 = 124076833u;
    powerState = 0.0;
}
