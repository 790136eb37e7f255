#include "VelnProcessor.h"

#include <algorithm>
#include <cmath>

// The host's Bypass switches between the effect and the dry input. Switched at once during an
// attack, it would cut a sounding pass off, or bring one back mid-path over a delay line that
// stood still while bypassed. So each switch crossfades over 10 ms along a raised cosine, the
// effect running on until it has faded out. Between switches both paths are exactly what they
// were: the effect as it renders, the bypass as the dry input.

namespace
{
/** The weight of the side being faded to, `position` samples into a fade of `length`. */
double fadeWeight (int position, int length) noexcept
{
    return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (double)position / (double)length);
}
} // namespace

void VelnProcessor::prepareBypassFade (double sampleRate)
{
    bypassFadeLength = std::max (1, (int)std::lround (0.01 * sampleRate));
    bypassDry.setSize (2, bypassFadeLength);
    bypassFadeDone = bypassFadeLength;
    bypassed = false;
}

int VelnProcessor::beginBypassFade (bool towardsDry, int numSamples) noexcept
{
    if (bypassed != towardsDry)
    {
        // A switch back during a fade goes back from where that fade had got to: the raised
        // cosine is symmetric, so the weights carry on without a step.
        bypassed = towardsDry;
        bypassFadeDone = bypassFadeLength - std::min (bypassFadeDone, bypassFadeLength);
    }
    if (bypassDry.getNumSamples() < bypassFadeLength)
        return 0; // not prepared yet: nothing has played to fade from

    return std::clamp (bypassFadeLength - bypassFadeDone, 0, std::max (numSamples, 0));
}

void VelnProcessor::keepDry (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // The dry sound as the bypass gives it: a mono input stays on the left.
    for (int ch = 0; ch < 2; ++ch)
    {
        if (ch < getMainBusNumInputChannels())
            bypassDry.copyFrom (ch, 0, buffer, ch, 0, numSamples);
        else
            bypassDry.clear (ch, 0, numSamples);
    }
}

void VelnProcessor::crossfadeWithDry (juce::AudioBuffer<float>& buffer, int numSamples,
                                      bool towardsDry) noexcept
{
    float* const out[] = {buffer.getWritePointer (0), buffer.getWritePointer (1)};
    const float* const dry[] = {bypassDry.getReadPointer (0), bypassDry.getReadPointer (1)};

    for (int i = 0; i < numSamples; ++i)
    {
        // One weight for both channels.
        const double w = fadeWeight (bypassFadeDone + i, bypassFadeLength);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double effect = out[ch][i], input = dry[ch][i];
            out[ch][i] = (float)(towardsDry ? effect + (input - effect) * w : input + (effect - input) * w);
        }
    }
    bypassFadeDone += numSamples;
}

void VelnProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int fading = beginBypassFade (false, buffer.getNumSamples());
    if (fading == 0 || buffer.getNumChannels() < 2)
    {
        processEffect (buffer, midi);
        return;
    }

    keepDry (buffer, fading);
    processEffect (buffer, midi);
    crossfadeWithDry (buffer, fading, false);
}

void VelnProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::AudioProcessor::processBlockBypassed (buffer, midi);

    const int fading = beginBypassFade (true, buffer.getNumSamples());
    if (fading == 0 || buffer.getNumChannels() < 2)
        return;

    keepDry (buffer, fading);
    juce::AudioBuffer<float> head (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), fading);
    noMidi.clear();
    processEffect (head, noMidi);
    crossfadeWithDry (buffer, fading, true);
}
