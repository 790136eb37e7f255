#include "VelnProcessor.h"

#include "SubBlocks.h"
#include "TempoRange.h"
#include "TimelineBounds.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double rateBeatsTable[] = {1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};

int32_t truncated (const std::atomic<float>* p) noexcept
{
    return (int32_t)p->load (std::memory_order_relaxed);
}
double widened (const std::atomic<float>* p) noexcept
{
    return (double)p->load (std::memory_order_relaxed);
}
} // namespace

void VelnProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chunkSize = std::max (maximumExpectedSamplesPerBlock, 32);
    engine.prepare (sampleRate, chunkSize);
    prepareBypassFade (sampleRate);
    triggers.clearHolds();
}

void VelnProcessor::reset()
{
    engine.reset();
    triggers.clearHolds();
}

EngineSettings VelnProcessor::readSettings() const noexcept
{
    EngineSettings s;
    s.attack = clampedChoice (truncated (attackParam), AttackType::blade, AttackType::graze);
    s.rateBeats = rateBeatsTable[std::clamp (truncated (rateParam), 0, 5)];
    s.hits = truncated (hitsParam);
    s.autoMode = std::clamp (truncated (autoParam), 0, 2);
    s.length = widened (lengthParam) / 100.0;
    s.intensityDb = widened (intensityParam);
    s.colour = widened (colourParam) / 100.0;
    s.doppler = widened (dopplerParam);
    s.sharpness = widened (sharpnessParam) / 100.0;
    s.air = widened (airParam) / 100.0;
    s.distance = widened (distanceParam) / 100.0;
    s.blend = clampedChoice (truncated (blendParam), BlendMode::slice, BlendMode::layer);
    s.output = clampedChoice (truncated (outputParam), OutputMode::speakers, OutputMode::headphones);
    s.lowHoldHz = widened (lowHoldParam);
    s.mix = widened (mixParam) / 100.0;
    return s;
}

TransportInfo VelnProcessor::readTransport() noexcept
{
    TransportInfo t;
    t.bpm = lastTempo;
    hostPlaying = true;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // A tempo or beat position that is not a number, infinite or beyond any real timeline
            // is a host fault; the grid arithmetic would overflow on it. A real tempo outside the
            // range we follow is held to it.
            if (const auto bpm = position->getBpm(); bpm && *bpm > 0.0 && std::isfinite (*bpm))
            {
                hostTempo = *bpm;
                lastTempo = TempoRange::clamp (*bpm);
            }

            if (const auto signature = position->getTimeSignature())
            {
                t.numerator = std::max (signature->numerator, 1);
                t.denominator = std::max (signature->denominator, 1);
            }

            hostPlaying = position->getIsPlaying();

            if (const auto ppq = position->getPpqPosition(); ppq && std::abs (*ppq) <= largestBeatPosition)
            {
                t.ppqPosition = *ppq;
                t.synced = hostPlaying;
            }
        }
    }

    t.bpm = lastTempo;
    return t;
}

void VelnProcessor::sanitiseInput (juce::AudioBuffer<float>& buffer) noexcept
{
    // One NaN or infinity from upstream would otherwise live on in the delay lines and filter
    // states and turn every later pass into NaN. A finite but enormous sample does the same once
    // the passes' gains and filters carry it past the float range, so samples beyond +200 dBFS,
    // which are a fault upstream and no audio, are clipped there. Everything else is left
    // exactly as it is.
    constexpr float largestInput = 1.0e10f;

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (!std::isfinite (samples[i]))
                samples[i] = 0.0f;
            else if (std::abs (samples[i]) > largestInput)
                samples[i] = std::copysign (largestInput, samples[i]);
        }
    }
}

void VelnProcessor::queueMidi (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Reads the raw bytes: building a MidiMessage for a long SysEx would allocate.
    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 3)
            continue;

        const auto* data = metadata.data;
        const int status = data[0] & 0xf0;
        const int offset = std::clamp (metadata.samplePosition, 0, numSamples - 1);

        const int channel = data[0] & 0x0f;

        if (status == 0x90 && data[2] > 0)
            triggers.noteOn (offset, channel, data[1], data[2]);
        else if (status == 0x80 || status == 0x90)
            triggers.noteOff (offset, channel, data[1]);
        else if (status == 0xb0 && (data[1] == 123 || data[1] == 120))
            triggers.allNotesOff (offset);
    }
}

void VelnProcessor::processEffect (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
    {
        midi.clear();
        return;
    }

    if (getTotalNumInputChannels() == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    sanitiseInput (buffer);

    const auto settings = readSettings();
    const auto transport = readTransport();

    triggers.beginBlock();
    triggers.setPadOn (triggerParam->load (std::memory_order_relaxed) > 0.5f ||
                       (continuousParam->load (std::memory_order_relaxed) > 0.5f && hostPlaying));
    queueMidi (midi, numSamples);
    midi.clear();

    // Sub-blocks get the positions the host would report for them. A host slower than the range
    // moves slower than the engine's clock: positions at the clamped tempo would run ahead of
    // the host's next block and make it look like a jump back. Only a tempo above the range is
    // held to it, so that the positions stay finite. They are counted at the rate the engine was
    // prepared for, which is the rate its clock runs at, even when the host never told the
    // processor its rate.
    const double sampleRate = engine.sampleRate;
    const double positionTempo = std::min (hostTempo, TempoRange::highestBpm);
    const double beatsPerSample = sampleRate > 0.0 ? positionTempo / (sampleRate * 60.0) : 0.0;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    forEachSubBlock (numSamples, chunkSize,
                     [&] (int start, int length)
                     {
                         const int count = triggers.collectChunk (start, length);
                         TransportInfo chunkTransport = transport;
                         chunkTransport.ppqPosition = transport.ppqPosition + start * beatsPerSample;
                         engine.render (left + start, right + start, length, settings, chunkTransport,
                                        triggers.chunkData(), count);
                     });

    publishDisplayValues();
}

void VelnProcessor::publishDisplayValues() noexcept
{
    for (size_t i = 0; i < passView.size(); ++i)
    {
        const auto& voice = engine.voices[i];
        PassView view;
        if (voice.active)
            view = {(float)voice.viewX, (float)voice.viewY, (float)voice.viewLevel,
                    (float)(voice.viewId % (1 << 24))};
        passView[i].store (view);
    }

    // The type first, so a window that sees the attack also sees what it is.
    playingAttack.exchange (
        clampedChoice (choiceIndex (engine.currentAttack), AttackType::blade, AttackType::graze));
    attackActive.exchange (engine.attackFlag ? 1 : 0);
    hostSync.exchange (engine.synced ? 1 : 0);
    displayTempo.exchange (engine.tempo);
}
