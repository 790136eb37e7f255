/*
 * Compares a render's length with the fixed sample limit and words the refusal; the sample rate
 * only turns counts into seconds and never moves the limit.
 */
#include "RenderLimits.h"

juce::String RenderLimits::checkLength (juce::int64 samples, double sampleRate)
{
    if (samples <= maxSamples)
        return {};
    return "the render would last " + juce::String ((double)samples / sampleRate, 1) + " s (" +
           juce::String (samples) + " samples); one render holds at most " + juce::String (maxSamples) +
           " samples a channel, input and tail together (" +
           juce::String ((double)maxSamples / sampleRate, 1) + " s at " + juce::String (sampleRate, 0) +
           " Hz)";
}
