/*
 * Measures the loudest absolute sample in consecutive windows, sharing one peak across channels,
 * and converts it to decibels.
 */
#include "PeakLevels.h"

#include <cmath>
#include <limits>

std::vector<double> peakLevelsDb (const juce::AudioBuffer<float>& audio, int64_t totalSamples,
                                  int windowSamples)
{
    std::vector<double> levels;
    if (windowSamples <= 0 || totalSamples <= 0)
        return levels;

    const int64_t available = std::min<int64_t> (totalSamples, audio.getNumSamples());
    // Windows cover the requested total, not the buffer: 1000 samples in windows of 400 give three
    // levels, the last from 200 samples. Past the audio the inner loop is empty.
    for (int64_t begin = 0; begin < totalSamples; begin += windowSamples)
    {
        const int64_t end = std::min<int64_t> (begin + windowSamples, available);
        float peak = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto* samples = audio.getReadPointer (ch);
            for (int64_t i = begin; i < end; ++i)
                peak = std::max (peak, std::abs (samples[i]));
        }

        // Full scale gives 0 dB and 0.5 about -6; zero skips the logarithm.
        levels.push_back (peak > 0.0f ? 20.0 * std::log10 ((double)peak)
                                      : -std::numeric_limits<double>::infinity());
    }
    return levels;
}
