// veln-render: the effect offline, from a WAV (or the built-in demo) to a WAV.

#include "DemoSignal.h"
#include "FileRoles.h"
#include "InputAudio.h"
#include "OfflineHost.h"
#include "ParameterText.h"
#include "PassCapture.h"
#include "PendingFile.h"
#include "RenderLimits.h"
#include "RenderOptions.h"
#include "RenderPlot.h"
#include "StateFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <unistd.h>

namespace
{
// Returns the exit code instead of ending the program, so that main can return it and its locals
// are destroyed. That is how pending files get removed after an error.
int fail (const juce::String& message)
{
    std::fprintf (stderr, "veln-render: %s\n", message.toRawUTF8());
    return 1;
}

/** Writes the render into the pending WAV; it is renamed into place with the other outputs. */
juce::String writeWav (PendingFile& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    auto stream = file.takeStream();
    juce::WavAudioFormat wav;
    // The stream stays with its unique_ptr until the writer exists, because JUCE does not take it
    // over when creating the writer fails.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr)
        return "cannot create a WAV file at " + juce::String (sampleRate) + " Hz";
    stream.release(); // the writer owns it now

    // The flush is part of the check, since data still buffered could fail to reach the disk after
    // the samples were accepted. The writer is destroyed on return, which closes the file before
    // it is renamed.
    if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || !writer->flush())
        return "writing '" + file.getTarget().getFullPathName() + "' failed (disk full?)";
    return {};
}

void showProgress (double fraction)
{
    // Remembers the last percentage, so the bar is redrawn only when the number changes. It starts
    // at -1 so that 0 percent is drawn too.
    static int lastShown = -1;
    const int percent = (int)(fraction * 100.0);
    if (percent == lastShown)
        return;
    lastShown = percent;
    // The bar has 40 cells, so 55 percent fills 22. The fraction must stay within 0 to 1, as both
    // cell counts are turned into unsigned lengths.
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
    // Declared first so that it is destroyed last, after the processor and the other JUCE objects
    // that depend on it.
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

    if (auto error = checkFileRoles (options); error.isNotEmpty())
        return fail (error);

    juce::AudioBuffer<float> input;
    // The demo runs at the requested rate, or at 48 kHz if none was given. For a file, the loader
    // receives this variable by reference, and the result is compared with the requested rate
    // below.
    double sampleRate = options.sampleRate > 0.0 ? options.sampleRate : 48000.0;
    if (options.input == juce::File())
    {
        const auto quarterNotes = demoQuarterNotes (options.demoBars, options.numerator, options.denominator);
        // The length is worked out before the signal is made, so a render that is too long is
        // refused before its memory is claimed. At 48 kHz and 120 bpm, 16 quarter notes take
        // 384000 samples, and a tail of 2 seconds adds 96000.
        const auto samples = std::ceil (sampleRate * 60.0 / options.tempo * quarterNotes) +
                             std::llround (options.tailSeconds * sampleRate);
        if (auto error = RenderLimits::checkLength ((juce::int64)samples, sampleRate); error.isNotEmpty())
            return fail (error);
        input = makeDemoSignal (sampleRate, options.tempo, quarterNotes);
    }
    else
    {
        juce::String warning;
        if (auto error = loadInputAudio (options.input, options.tailSeconds, input, sampleRate, warning);
            error.isNotEmpty())
            return fail (error);
        if (warning.isNotEmpty())
            std::fprintf (stderr, "veln-render: %s\n", warning.toRawUTF8());
        if (options.sampleRate > 0.0 && !juce::exactlyEqual (options.sampleRate, sampleRate))
            return fail ("--rate " + juce::String (options.sampleRate) + " differs from the input's " +
                         juce::String (sampleRate) + " Hz; resampling is not supported");
    }
    // Computed only after the input is loaded, because the sample rate is not settled before that.
    const auto tail = (int64_t)std::llround (options.tailSeconds * sampleRate);

    VelnProcessor processor;
    // A mono input needs a mono to stereo layout, as the WAV is written with two channels either
    // way. The layout is set before the host is built around the processor.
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

    // Applied after the state file, so a parameter given on the command line wins over the value
    // stored there.
    for (const auto& [id, text] : options.parameters)
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float normalised = 0.0f;
        if (auto error = findParameter (processor.parameters, id, parameter); error.isNotEmpty())
            return fail (error);
        if (auto error = normalisedFromText (*parameter, text, normalised); error.isNotEmpty())
            return fail (error);
        // JUCE expects a value from 0 to 1 here, which is why the text is converted to the
        // parameter's normalised range first.
        parameter->setValueNotifyingHost (normalised);
    }

    OfflineHost host (processor, options, sampleRate);
    // The schedule covers the tail as well as the input, the same span that is rendered below.
    if (auto error = host.schedule (input.getNumSamples() + tail); error.isNotEmpty())
        return fail (error);

    // Every output is opened under a temporary name before the render, so an unwritable place is
    // found at once, and all are renamed into place only when every one is complete: a failed
    // or stopped render leaves the files that were there as they were.
    PendingFile::removeOnSignals();
    // Owned by main, so every early return from here on destroys them and removes what was not
    // committed.
    std::unique_ptr<PendingFile> wavFile, plotFile;
    if (options.output != juce::File())
    {
        wavFile = std::make_unique<PendingFile> (options.output);
        if (auto error = wavFile->open(); error.isNotEmpty())
            return fail (error);
    }
    std::unique_ptr<PassCapture> capture;
    OfflineHost::BlockObserver afterBlock;
    if (options.plot != juce::File())
    {
        plotFile = std::make_unique<PendingFile> (options.plot);
        if (auto error = plotFile->open(); error.isNotEmpty())
            return fail (error);
        capture = std::make_unique<PassCapture> (processor.getEngine());
        // The observer refers to capture itself, which therefore has to stay alive and in place
        // until the render has returned.
        afterBlock = [&capture] (int64_t position, int n) { capture->afterBlock (position, n); };
    }

    // The bar redraws its line with carriage returns, which would clutter a log, so it is shown
    // only when stderr is a terminal.
    const bool showBar = !options.quiet && isatty (fileno (stderr));
    const auto output = host.render (
        input, tail, showBar ? std::function<void (double)> (showProgress) : nullptr, afterBlock);

    if (wavFile != nullptr)
        if (auto error = writeWav (*wavFile, output, sampleRate, options.bitsPerSample); error.isNotEmpty())
            return fail (error);

    if (plotFile != nullptr)
    {
        const auto& trace = capture->getTrace();
        // A plot with passes missing would mislead, so the run fails instead. Nothing has been
        // renamed yet, so the WAV is not put in place either.
        if (trace.uncaptured > 0)
            return fail ("the plot lost " + juce::String (trace.uncaptured) +
                         (trace.uncaptured == 1 ? " pass: its voice was" : " passes: their voices were") +
                         " reused within a block");

        const auto title = options.output != juce::File()  ? options.output.getFileName()
                           : options.input != juce::File() ? options.input.getFileName()
                                                           : juce::String ("demo");
        if (auto error = plotFile->write (makeRenderPlot (trace, input, output, title)); error.isNotEmpty())
            return fail (error);
    }

    // Both files are completely written by now and only the renaming is left. An entry is null
    // when that output was not asked for.
    for (auto* file : {wavFile.get(), plotFile.get()})
        if (file != nullptr)
            if (auto error = file->commit(); error.isNotEmpty())
                return fail (error);

    // The temporary strings behind these raw pointers live until the printf call is complete, so
    // the pointers must not be stored for later use.
    if (wavFile != nullptr)
        std::printf ("Wrote %s (%.2f s, %d Hz, %s)\n", options.output.getFullPathName().toRawUTF8(),
                     output.getNumSamples() / sampleRate, (int)sampleRate,
                     options.bitsPerSample == 32
                         ? "32-bit float"
                         : (juce::String (options.bitsPerSample) + "-bit").toRawUTF8());
    if (plotFile != nullptr)
    {
        const auto passes = (int)capture->getTrace().passes.size();
        std::printf ("Wrote %s (%d %s)\n", options.plot.getFullPathName().toRawUTF8(), passes,
                     passes == 1 ? "pass" : "passes");
    }
    return 0;
}
