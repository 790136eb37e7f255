#pragma once

#include "RenderOptions.h"
#include "VelnProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Plays a buffer through a VelnProcessor the way a host would: blocks, a moving play head,
    MIDI and parameter automation placed on exact samples. */
class OfflineHost
{
public:
    OfflineHost (VelnProcessor& processor, const RenderOptions& options, double sampleRate);

    /** Turns the options' notes, controllers, holds and changes into sample-accurate events.
        Each must begin within the render's `totalSamples` (input and tail); a note or hold may
        end after it. Returns an error message, or an empty string. */
    juce::String schedule (int64_t totalSamples);

    /** Called after each block the processor has rendered, with the block's first sample and
        length; each block is no longer than the processor's chunk size, so the engine renders it
        in one piece. */
    using BlockObserver = std::function<void (int64_t position, int numSamples)>;

    /** Renders input (mono or stereo) plus `tailSamples` of silence; progress (0..1) is reported
        through the callback. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int64_t tailSamples,
                                     const std::function<void (double)>& progress,
                                     const BlockObserver& afterBlock = nullptr);

private:
    struct TimedMidi
    {
        int64_t sample;
        juce::MidiMessage message;
    };

    struct TimedChange
    {
        int64_t sample;
        juce::RangedAudioParameter* parameter;
        float normalised;
    };

    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };

    /** -1: before the start, 1: at or after the end, 0: inside the render. */
    int toSample (const RenderTime& time, int64_t totalSamples, int64_t& sample) const;
    bool toLength (const RenderTime& start, int64_t startSample, const RenderTime& length,
                   int64_t& endSample) const;

    VelnProcessor& processor;
    const RenderOptions& options;
    double sampleRate;
    double samplesPerBeat;
    PlayHead playHead;
    std::vector<TimedMidi> midiEvents;
    std::vector<TimedChange> changes;
};
