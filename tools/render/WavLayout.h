#pragma once

#include <juce_core/juce_core.h>

/** What a WAV file's header says about its audio, read by us rather than the class library, so
    that an encoding we cannot decode is named and a header that claims more audio than the file
    holds is found before anything is allocated for it. */
struct WavLayout
{
    bool isWav = false;       // a RIFF or RF64 WAVE file with a fmt and a data chunk
    juce::String unsupported; // the encoding, when it is one the reader cannot decode
    int numChannels = 0;
    int bytesPerFrame = 0; // as the decoder reads them: channels * bits / 8
    juce::int64 claimedFrames = 0;
    juce::int64 heldFrames = 0; // what the data chunk can hold, given the file's size
};

/** Reads the header of `file`. A file that is not a WAV comes back with isWav false. */
WavLayout readWavLayout (const juce::File& file);
