#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Reads a mono or stereo audio file whole, as much audio as the file really holds. A WAV whose
    header claims more than its data chunk holds is read as far as it goes, and `warning` says
    so in one line. `tailSeconds` of silence will follow it: the two together must stay within
    RenderLimits. Returns an error message, or an empty string. */
juce::String loadInputAudio (const juce::File& file, double tailSeconds, juce::AudioBuffer<float>& buffer,
                             double& sampleRate, juce::String& warning);
