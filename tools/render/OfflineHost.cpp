/*
 * Turns render options into two lists sorted by sample, then walks both while feeding the
 * processor block by block. Call schedule before render, and once per host, because it appends to
 * the lists. Parameter changes split blocks so that they take effect at a block start, while MIDI
 * events keep an offset inside their block. The host keeps references to the processor and
 * options, so both must outlive it.
 */
#include "OfflineHost.h"

#include "ParameterText.h"

OfflineHost::OfflineHost (VelnProcessor& p, const RenderOptions& o, double rate)
    : processor (p)
    , options (o)
    , sampleRate (rate)
    , samplesPerBeat (rate * 60.0 / o.tempo)
{
}

// Beat times are relative to the start beat: with a start beat of 4 and 24000 samples per beat,
// beat 6 is sample 48000. Times given in samples already count from the start of the render.
int OfflineHost::toSample (const RenderTime& time, int64_t totalSamples, int64_t& sample) const
{
    const double s = time.inSamples ? time.value : (time.value - options.startBeat) * samplesPerBeat;
    if (s < 0.0)
        return -1;
    // Half a sample early, because rounding would otherwise reach the end: with 1000 samples,
    // 999.4 becomes 999 but 999.5 would become 1000.
    if (s >= (double)totalSamples - 0.5)
        return 1;
    sample = (int64_t)std::llround (s);
    return 0;
}

bool OfflineHost::toLength (const RenderTime&, int64_t startSample, const RenderTime& length,
                            int64_t& endSample) const
{
    const double n = length.inSamples ? length.value : length.value * samplesPerBeat;
    // The upper bound keeps the rounding and the addition below well within 64 bits.
    if (n <= 0.0 || n > 1e12)
        return false;
    // At least one sample long, so an end never shares the sample of its own start.
    endSample = startSample + std::max<int64_t> (1, (int64_t)std::llround (n));
    return true;
}

juce::String OfflineHost::schedule (int64_t totalSamples)
{
    // Both ends alike: an event the render would never reach is a mistake in the command.
    const auto outside = [&] (int where, const juce::String& what)
    {
        const auto length = juce::String ((double)totalSamples / sampleRate, 2);
        return what + (where < 0 ? " lies before the start of the render"
                                 : " lies after the end of the render (" + length + " s, input and tail)");
    };

    for (const auto& n : options.notes)
    {
        int64_t on = 0, off = 0;
        if (const int where = toSample (n.at, totalSamples, on); where != 0)
            return outside (where, "note " + juce::String (n.note));
        if (!toLength (n.at, on, n.length, off))
            return "note " + juce::String (n.note) + " is too long";
        midiEvents.push_back ({on, juce::MidiMessage::noteOn (1, n.note, (juce::uint8)n.velocity)});
        midiEvents.push_back ({off, juce::MidiMessage::noteOff (1, n.note)});
    }

    for (const auto& c : options.controllers)
    {
        int64_t at = 0;
        if (const int where = toSample (c.at, totalSamples, at); where != 0)
            return outside (where, "controller " + juce::String (c.controller));
        midiEvents.push_back ({at, juce::MidiMessage::controllerEvent (1, c.controller, c.value)});
    }

    // A pad hold is played as automation: the trigger parameter goes to 1 at its start and back to
    // 0 at its end.
    auto* trigger = processor.parameters.getParameter ("trigger");
    for (const auto& h : options.holds)
    {
        int64_t on = 0, off = 0;
        if (const int where = toSample (h.at, totalSamples, on); where != 0)
            return outside (where, "pad hold");
        if (!toLength (h.at, on, h.length, off))
            return "pad hold is too long";
        changes.push_back ({on, trigger, 1.0f});
        changes.push_back ({off, trigger, 0.0f});
    }

    for (const auto& c : options.changes)
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float normalised = 0.0f;
        int64_t at = 0;
        if (auto error = findParameter (processor.parameters, c.id, parameter); error.isNotEmpty())
            return error;
        if (auto error = normalisedFromText (*parameter, c.valueText, normalised); error.isNotEmpty())
            return error;
        if (const int where = toSample (c.at, totalSamples, at); where != 0)
            return outside (where, "change of " + c.id);
        changes.push_back ({at, parameter, normalised});
    }

    // Stable, so events on the same sample keep the order in which they were queued. Of two
    // changes to one parameter on one sample, the later queued is applied last and wins; holds are
    // queued before changes.
    std::stable_sort (midiEvents.begin(), midiEvents.end(),
                      [] (auto& a, auto& b) { return a.sample < b.sample; });
    std::stable_sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
    return {};
}

juce::AudioBuffer<float> OfflineHost::render (const juce::AudioBuffer<float>& input, int64_t tailSamples,
                                              const std::function<void (double)>& progress,
                                              const BlockObserver& afterBlock)
{
    const int64_t total = input.getNumSamples() + tailSamples;
    const int inputChannels = input.getNumChannels();
    juce::AudioBuffer<float> output (2, (int)total);
    output.clear();

    processor.setPlayHead (options.transport ? &playHead : nullptr);
    processor.prepareToPlay (sampleRate, options.blockSize);

    juce::AudioBuffer<float> block (2, options.blockSize);
    juce::MidiBuffer midi;
    size_t nextMidi = 0, nextChange = 0;

    for (int64_t position = 0; position < total;)
    {
        // Automation lands on its exact sample: the block is cut there, as hosts do.
        while (nextChange < changes.size() && changes[nextChange].sample <= position)
        {
            const auto& c = changes[nextChange++];
            c.parameter->setValueNotifyingHost (c.normalised);
        }

        // Changes due by now were applied above, so the next one lies beyond this position and the
        // block has at least one sample. With blocks of 512 and a change at 700, the blocks are 0
        // to 511, 512 to 699, then onwards from 700.
        int64_t end = std::min (position + options.blockSize, total);
        if (nextChange < changes.size())
            end = std::min (end, changes[nextChange].sample);
        const int n = (int)(end - position);

        // The last argument reuses the memory allocated before the loop, which suffices because n
        // never exceeds the block size.
        block.setSize (2, n, false, false, true);
        block.clear();
        // Limits the copy to what the input still has: with 1000 input samples, a block of 256 at
        // 900 takes 100 and leaves the rest silent. In the tail the difference is negative and
        // clamps to 0.
        const int fromInput = (int)std::clamp<int64_t> (input.getNumSamples() - position, 0, n);
        for (int ch = 0; ch < inputChannels && ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, (int)position, fromInput);

        midi.clear();
        // Earlier blocks consumed everything before this position, so offsets lie between 0 and n
        // - 1. A note-off at or after the end of the render is never sent.
        while (nextMidi < midiEvents.size() && midiEvents[nextMidi].sample < end)
        {
            midi.addEvent (midiEvents[nextMidi].message, (int)(midiEvents[nextMidi].sample - position));
            ++nextMidi;
        }

        // Filled before processBlock so the processor sees the position of this block's first
        // sample. A stopped transport stays at sample 0 and the start beat while audio still runs.
        auto& info = playHead.info;
        info.setBpm (options.tempo);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{options.numerator, options.denominator});
        info.setIsPlaying (options.playing);
        info.setTimeInSamples (options.playing ? position : 0);
        info.setPpqPosition (options.startBeat + (options.playing ? (double)position / samplesPerBeat : 0.0));

        processor.processBlock (block, midi);
        // Runs before the next block's changes are applied, so an observer finds the processor as
        // this block left it.
        if (afterBlock)
            afterBlock (position, n);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, (int)position, block, ch, 0, n);

        position = end;
        if (progress)
            progress ((double)position / (double)total);
    }

    processor.releaseResources();
    return output;
}
