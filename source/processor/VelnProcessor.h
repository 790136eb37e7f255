#pragma once

#include "EngineTypes.h"
#include "PassEngine.h"
#include "PresetState.h"
#include "PublishedPassView.h"
#include "TriggerQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

class VelnProcessor : public juce::AudioProcessor
{
public:
    VelnProcessor();
    ~VelnProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;
    PresetState presetState;

    /** The engine, for tests and tools that look inside; only the audio thread touches it. */
    const PassEngine& getEngine() const noexcept { return engine; }
    int getChunkSize() const noexcept { return chunkSize; }
    /** The trigger events of the last block, for tests and tools that look inside. */
    const TriggerQueue& getTriggers() const noexcept { return triggers; }

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    EngineSettings readSettings() const noexcept;
    TransportInfo readTransport() noexcept;
    static void sanitiseInput (juce::AudioBuffer<float>& buffer) noexcept;
    void queueMidi (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void publishDisplayValues() noexcept;
    void processEffect (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // The host's Bypass crossfades (BypassCrossfade.cpp)
    void prepareBypassFade (double sampleRate);
    int beginBypassFade (bool towardsDry, int numSamples) noexcept;
    void keepDry (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void crossfadeWithDry (juce::AudioBuffer<float>& buffer, int numSamples, bool towardsDry) noexcept;

    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* rateParam = nullptr;
    std::atomic<float>* hitsParam = nullptr;
    std::atomic<float>* triggerParam = nullptr;
    std::atomic<float>* continuousParam = nullptr;
    std::atomic<float>* autoParam = nullptr;
    std::atomic<float>* lengthParam = nullptr;
    std::atomic<float>* intensityParam = nullptr;
    std::atomic<float>* colourParam = nullptr;
    std::atomic<float>* dopplerParam = nullptr;
    std::atomic<float>* sharpnessParam = nullptr;
    std::atomic<float>* airParam = nullptr;
    std::atomic<float>* distanceParam = nullptr;
    std::atomic<float>* blendParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* lowHoldParam = nullptr;
    std::atomic<float>* mixParam = nullptr;

    PassEngine engine;

    TriggerQueue triggers;
    bool hostPlaying = true;
    double lastTempo = 120.0; // the host's last tempo, held to the range the engine follows
    double hostTempo = 120.0; // the same as the host gave it: the pace of its beat position
    int32_t chunkSize = 512;

    // Switching the host's Bypass crossfades between the effect and the dry input.
    juce::AudioBuffer<float> bypassDry; // the dry input over the fade, sized by prepareToPlay
    juce::MidiBuffer noMidi;            // the effect hears no notes while it fades out
    int bypassFadeLength = 480;         // samples: 10 ms
    int bypassFadeDone = 480;           // samples of the current fade already played
    bool bypassed = false;              // the last block was a bypassed one

public:
    // Published for the window at the end of every block.
    std::array<PublishedPassView, 8> passView;
    std::atomic<uint8_t> attackActive{0};
    /** The type of the attack in progress: a MIDI note plays its own type, which may differ from
        the "attack" parameter's. Meaningful while attackActive is set. */
    std::atomic<AttackType> playingAttack{AttackType::blade};
    std::atomic<uint8_t> hostSync{0};
    std::atomic<double> displayTempo{120.0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnProcessor)
};
