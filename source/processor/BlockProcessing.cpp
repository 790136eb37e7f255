#include "VelnProcessor.h"

#include <algorithm>

namespace
{
constexpr double rateBeatsTable[] = { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
constexpr float padIntensity = 100.0f / 127.0f;

int32_t truncated (const std::atomic<float>* p) noexcept { return (int32_t) p->load (std::memory_order_relaxed); }
double widened (const std::atomic<float>* p) noexcept { return (double) p->load (std::memory_order_relaxed); }
} // namespace

void VelnProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    chunkSize = std::max (maximumExpectedSamplesPerBlock, 32);
    engine.prepare (sampleRate, chunkSize);
    heldNotes = 0;
    lastPadOn = holdState = false;
}

void VelnProcessor::reset()
{
    engine.reset();
    heldNotes = 0;
    lastPadOn = holdState = false;
}

EngineSettings VelnProcessor::readSettings() const noexcept
{
    EngineSettings s;
    s.attack = std::clamp (truncated (attackParam), 0, 3);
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
    s.blend = std::clamp (truncated (blendParam), 0, 2);
    s.output = std::clamp (truncated (outputParam), 0, 1);
    s.lowHoldHz = widened (lowHoldParam);
    s.mix = widened (mixParam) / 100.0;
    return s;
}

TransportInfo VelnProcessor::readTransport() noexcept
{
    TransportInfo t;
    t.bpm = lastTempo;
    hostPlaying = true;

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto bpm = position->getBpm(); bpm && *bpm > 0.0)
                lastTempo = *bpm;

            if (const auto signature = position->getTimeSignature())
            {
                t.numerator = std::max (signature->numerator, 1);
                t.denominator = std::max (signature->denominator, 1);
            }

            hostPlaying = position->getIsPlaying();

            if (const auto ppq = position->getPpqPosition())
            {
                t.ppqPosition = *ppq;
                t.synced = hostPlaying;
            }
        }
    }

    t.bpm = lastTempo;
    return t;
}

void VelnProcessor::pushEvent (const AttackEvent& event) noexcept
{
    if (queueCount < maxEvents)
        attackQueue[(size_t) queueCount++] = event;
}

void VelnProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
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

    const auto settings = readSettings();
    const auto transport = readTransport();

    queueCount = 0;
    const bool padOn = triggerParam->load (std::memory_order_relaxed) > 0.5f
                       || (continuousParam->load (std::memory_order_relaxed) > 0.5f && hostPlaying);
    if (padOn != lastPadOn)
    {
        lastPadOn = padOn;
        const bool hold = padOn || heldNotes > 0;
        if (hold != holdState)
        {
            pushEvent ({ 0, hold, -1, padIntensity });
            holdState = hold;
        }
    }

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        const int offset = std::clamp (metadata.samplePosition, 0, numSamples - 1);

        if (message.isNoteOn (false))
        {
            ++heldNotes;
            if (! holdState)
            {
                const int note = message.getNoteNumber();
                const int attack = (note >= 60 && note <= 63) ? note - 60 : -1;
                pushEvent ({ offset, true, attack, (float) message.getVelocity() / 127.0f });
                holdState = true;
            }
            continue;
        }

        if (message.isNoteOff (true))
            heldNotes = std::max (heldNotes - 1, 0);
        else if (message.isAllNotesOff() || message.isAllSoundOff())
            heldNotes = 0;
        else
            continue;

        if (holdState && ! lastPadOn && heldNotes == 0)
        {
            pushEvent ({ offset, false, -1, 0.0f });
            holdState = false;
        }
    }
    midi.clear();

    const double sampleRate = getSampleRate();
    const double beatsPerSample = sampleRate > 0.0 ? lastTempo / (sampleRate * 60.0) : 0.0;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int length = std::min (numSamples - start, chunkSize);

        int count = 0;
        for (int i = 0; i < queueCount; ++i)
        {
            const auto& event = attackQueue[(size_t) i];
            if (event.offset >= start && event.offset < start + length)
            {
                chunkEvents[(size_t) count] = event;
                chunkEvents[(size_t) count].offset -= start;
                ++count;
            }
        }

        TransportInfo chunkTransport = transport;
        chunkTransport.ppqPosition = transport.ppqPosition + start * beatsPerSample;
        engine.render (left + start, right + start, length, settings, chunkTransport, chunkEvents.data(), count);
    }

    publishDisplayValues();
}

void VelnProcessor::publishDisplayValues() noexcept
{
    for (size_t i = 0; i < passView.size(); ++i)
    {
        const auto& voice = engine.voices[i];
        PassView view;
        if (voice.active)
            view = { (float) voice.viewX, (float) voice.viewY, (float) voice.viewLevel,
                     (float) (voice.viewId % (1 << 24)) };
        passView[i].store (view);
    }

    attackActive.exchange (engine.attackFlag ? 1 : 0);
    hostSync.exchange (engine.synced ? 1 : 0);
    displayTempo.exchange (engine.tempo);
}
