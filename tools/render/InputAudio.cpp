/*
 * Loads a whole audio file into memory after checking its encoding, channel count, sample rate and
 * length. The WAV layout is read separately from the decoder, because it supplies both the
 * unsupported encoding's name and the number of frames really present. Errors come back as text,
 * while a short WAV only sets the warning and loading goes on.
 */
#include "InputAudio.h"

#include "RenderLimits.h"
#include "WavLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

juce::String loadInputAudio (const juce::File& file, double tailSeconds, juce::AudioBuffer<float>& buffer,
                             double& sampleRate, juce::String& warning)
{
    const auto name = "'" + file.getFullPathName() + "'";
    const auto wav = readWavLayout (file);
    if (wav.unsupported.isNotEmpty())
        return "cannot read " + name + ": its encoding, " + wav.unsupported +
               ", is not supported (WAV files must be 8-, 16-, 24- or 32-bit integer or 32-bit floating "
               "point)";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read " + name + ": not an audio file (WAV, AIFF, FLAC or Ogg)";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return name + " has " + juce::String (reader->numChannels) +
               " channels; only mono and stereo files can be processed";
    if (reader->sampleRate < RenderLimits::lowestRate || reader->sampleRate > RenderLimits::highestRate)
        return name + " has a sample rate of " + juce::String (reader->sampleRate) + " Hz; only " +
               juce::String (RenderLimits::lowestRate, 0) + " to " +
               juce::String (RenderLimits::highestRate, 0) + " Hz can be processed";

    // For a WAV claiming 480000 frames but holding 300000, the smaller count is used from here on,
    // for the length check, the buffer and the read.
    auto frames = reader->lengthInSamples;
    if (wav.isWav && wav.heldFrames < frames)
    {
        warning = "warning: " + name + " claims " + juce::String (frames) + " samples but holds " +
                  juce::String (wav.heldFrames) + "; rendering those";
        frames = wav.heldFrames;
    }
    // The tail is counted in the file's own rate: 2 s at 44100 Hz adds 88200 frames. The check
    // comes before the buffer is allocated, so an overlong file costs no memory.
    const auto tail = (juce::int64)std::llround (tailSeconds * reader->sampleRate);
    if (auto error = RenderLimits::checkLength (frames + tail, reader->sampleRate); error.isNotEmpty())
        return name + ": " + error;

    buffer.setSize ((int)reader->numChannels, (int)frames);
    if (!reader->read (&buffer, 0, (int)frames, 0, true, true))
        return "cannot read " + name + ": the audio data is damaged";
    // Set only on success; after an error the caller's rate is unchanged, though the buffer may
    // already have been resized.
    sampleRate = reader->sampleRate;
    return {};
}
