// veln-render: the effect offline, from a WAV (or the built-in demo) to a WAV.

#include "DemoSignal.h"
#include "OfflineHost.h"
#include "ParameterText.h"
#include "PassCapture.h"
#include "PendingFile.h"
#include "RenderOptions.h"
#include "RenderPlot.h"
#include "StateFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <unistd.h>

namespace
{
int fail (const juce::String& message)
{
    std::fprintf (stderr, "veln-render: %s\n", message.toRawUTF8());
    return 1;
}

juce::String loadInput (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    if (!file.existsAsFile())
        return "cannot read '" + file.getFullPathName() + "': no such file";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return "cannot read '" + file.getFullPathName() + "': not an audio file (WAV, AIFF, FLAC or Ogg)";
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return "'" + file.getFullPathName() + "' has " + juce::String (reader->numChannels) +
               " channels; only mono and stereo files can be processed";
    if (reader->lengthInSamples > (juce::int64)std::numeric_limits<int>::max() / 2)
        return "'" + file.getFullPathName() + "' is too long";

    buffer.setSize ((int)reader->numChannels, (int)reader->lengthInSamples);
    if (!reader->read (&buffer, 0, (int)reader->lengthInSamples, 0, true, true))
        return "cannot read '" + file.getFullPathName() + "': the audio data is damaged";
    sampleRate = reader->sampleRate;
    return {};
}

juce::String writeWav (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate,
                       int bits)
{
    // Written beside the target and renamed into place, so a failed render never leaves a
    // partial file behind.
    const auto temp = PendingFile::besideTarget (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp);
        if (!stream->openedOk())
            return "cannot write to '" + target.getParentDirectory().getFullPathName() + "'";

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
        if (writer == nullptr)
        {
            stream.reset();
            temp.deleteFile();
            return "cannot create a WAV file at " + juce::String (sampleRate) + " Hz";
        }
        stream.release(); // the writer owns it now

        if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || !writer->flush())
        {
            writer.reset();
            temp.deleteFile();
            return "writing '" + target.getFullPathName() + "' failed (disk full?)";
        }
    }

    if (!temp.moveFileTo (target))
    {
        temp.deleteFile();
        return "cannot replace '" + target.getFullPathName() + "'";
    }
    return {};
}

void showProgress (double fraction)
{
    static int lastShown = -1;
    const int percent = (int)(fraction * 100.0);
    if (percent == lastShown)
        return;
    lastShown = percent;
    const int filled = percent * 40 / 100;
    std::fprintf (stderr, "\rrendering [%s%s] %3d%%", std::string ((size_t)filled, '#').c_str(),
                  std::string ((size_t)(40 - filled), '.').c_str(), percent);
    if (percent >= 100)
        std::fputc ('\n', stderr);
    std::fflush (stderr);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    if (auto error = parseRenderOptions (args, options); error.isNotEmpty())
        return fail (error + " (see --help)");
    if (options.help)
    {
        std::fputs (renderUsage().toRawUTF8(), stdout);
        return 0;
    }

    juce::AudioBuffer<float> input;
    double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
    const bool useDemo = options.input == juce::File();
    if (useDemo)
        input = makeDemoSignal (sampleRate, options.tempo, options.demoBars);
    else
    {
        if (auto error = loadInput (options.input, input, sampleRate); error.isNotEmpty())
            return fail (error);
        if (options.sampleRate > 0.0 && options.sampleRate != sampleRate)
            return fail ("--rate " + juce::String (options.sampleRate) + " differs from the input's " +
                         juce::String (sampleRate) + " Hz; resampling is not supported");
    }

    VelnProcessor processor;
    if (input.getNumChannels() == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (mono);
    }

    if (options.stateFile != juce::File())
        if (auto error = loadState (processor, options.stateFile); error.isNotEmpty())
            return fail (error);

    for (const auto& [id, text] : options.parameters)
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float normalised = 0.0f;
        if (auto error = findParameter (processor.parameters, id, parameter); error.isNotEmpty())
            return fail (error);
        if (auto error = normalisedFromText (*parameter, text, normalised); error.isNotEmpty())
            return fail (error);
        parameter->setValueNotifyingHost (normalised);
    }

    OfflineHost host (processor, options, sampleRate);
    if (auto error = host.schedule(); error.isNotEmpty())
        return fail (error);

    // The picture's file is opened before the render, so an unwritable place is found at once,
    // and renamed into place only after the WAV is written.
    std::unique_ptr<PendingFile> plotFile;
    std::unique_ptr<PassCapture> capture;
    OfflineHost::BlockObserver afterBlock;
    if (options.plot != juce::File())
    {
        plotFile = std::make_unique<PendingFile> (options.plot);
        if (auto error = plotFile->open(); error.isNotEmpty())
            return fail (error);
        capture = std::make_unique<PassCapture> (processor.getEngine());
        afterBlock = [&capture] (int64_t position, int n) { capture->afterBlock (position, n); };
    }

    const bool showBar = !options.quiet && isatty (fileno (stderr));
    const auto tail = (int64_t)std::llround (options.tailSeconds * sampleRate);
    const auto output = host.render (
        input, tail, showBar ? std::function<void (double)> (showProgress) : nullptr, afterBlock);

    if (plotFile != nullptr)
    {
        const auto& trace = capture->getTrace();
        if (trace.uncaptured > 0)
            return fail ("the plot lost " + juce::String (trace.uncaptured) +
                         " passes: their voices were reused within a block");

        if (auto error =
                plotFile->write (makeRenderPlot (trace, input, output, options.output.getFileName()));
            error.isNotEmpty())
            return fail (error);
    }

    if (auto error = writeWav (options.output, output, sampleRate, options.bitsPerSample); error.isNotEmpty())
        return fail (error);

    if (plotFile != nullptr)
        if (auto error = plotFile->commit(); error.isNotEmpty())
            return fail (error);

    std::printf ("Wrote %s (%.2f s, %d Hz, %s)\n", options.output.getFullPathName().toRawUTF8(),
                 output.getNumSamples() / sampleRate, (int)sampleRate,
                 options.bitsPerSample == 32 ? "32-bit float"
                                             : (juce::String (options.bitsPerSample) + "-bit").toRawUTF8());
    if (plotFile != nullptr)
        std::printf ("Wrote %s (%d passes)\n", options.plot.getFullPathName().toRawUTF8(),
                     (int)capture->getTrace().passes.size());
    return 0;
}
