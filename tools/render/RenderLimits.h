#pragma once

#include <juce_core/juce_core.h>

/** What one render may hold: the input and the tail after it live in memory whole, as floats,
    once as input and once as output. */
namespace RenderLimits
{
/** Samples a channel, input and tail together: a little over ten minutes at 48 kHz, about
    500 MB of buffers for a stereo render. */
inline constexpr juce::int64 maxSamples = 30'000'000;

/** The sample rates an input may have, and --rate allows. */
inline constexpr double lowestRate = 8000.0;
inline constexpr double highestRate = 768000.0;

/** One line when a render of `samples` a channel at `sampleRate` would be longer than
    maxSamples, else an empty string. */
juce::String checkLength (juce::int64 samples, double sampleRate);
} // namespace RenderLimits
