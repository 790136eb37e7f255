#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The peak level of each window of `windowSamples` over all channels, in dBFS, for the first
    `totalSamples` samples; samples beyond the end of the buffer count as silence (-infinity). */
std::vector<double> peakLevelsDb (const juce::AudioBuffer<float>& audio, int64_t totalSamples,
                                  int windowSamples);
