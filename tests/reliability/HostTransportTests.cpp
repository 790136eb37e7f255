#include "ProcessorInvariants.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace testutil;

TEST (HostTransport, PositionsAndTemposThatAreNoTimelineAreIgnoredAndTemposBeyondTheRangeHeld)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        double bpm, ppq;
        bool synced;
        double tempoShown;
    };
    const Case cases[] = {
        {140.0, 16.0, true, 140.0}, // an ordinary host, for comparison
        {140.0, 1.0e9, true, 140.0},     {140.0, -1.0e9, true, 140.0}, {140.0, nan, false, 140.0},
        {140.0, inf, false, 140.0},      {140.0, -inf, false, 140.0},  {140.0, 2.7e101, false, 140.0},
        {140.0, -1.0e300, false, 140.0}, {nan, 16.0, true, 120.0},     {inf, 16.0, true, 120.0},
        {1.0e308, 16.0, true, 1000.0},   {-inf, 16.0, true, 120.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm at beat " + juce::String (c.ppq));
        VelnProcessor p;
        setRaw (p, "auto", 1.0f);
        setRaw (p, "rate", 5.0f);
        p.prepareToPlay (48000.0, 128); // blocks of 512 are played in sub-blocks

        FakePlayHead head;
        head.info.setBpm (c.bpm);
        head.info.setPpqPosition (c.ppq);
        head.info.setIsPlaying (true);
        p.setPlayHead (&head);

        juce::Random random (4);
        for (int b = 0; b < 50; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            fillNoise (buffer, random);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << b;
        }

        EXPECT_EQ (p.hostSync.load() == 1, c.synced);
        EXPECT_EQ (p.displayTempo.load(), c.tempoShown);
        EXPECT_EQ (invariants::checkPublishedValues (p), "");
        p.setPlayHead (nullptr);
    }
}

TEST (HostTransport, EveryGridLineAHostPassesGetsOnePassWhateverItsTempo)
{
    // Continuous holds an attack at Rate 1/16 while the host plays from `fromBeat` to `toBeat`,
    // its position advancing at its own tempo, in blocks larger than the prepared size so that
    // they are played in sub-blocks. Every line the host passes gets one pass: inside the range
    // on its beat, below it early (the engine's clock runs at the slowest tempo it follows) but
    // never twice.
    struct Case
    {
        double bpm;
        int prepared, block;
        double fromBeat, toBeat, tempoShown;
    };
    const Case cases[] = {
        {10.0, 512, 4096, 0.1, 1.3, 10.0},     {800.0, 256, 1024, 0.1, 12.3, 800.0},
        {1000.0, 128, 512, 0.1, 12.3, 1000.0}, {0.1, 512, 8192, 0.249, 0.252, 1.0},
        {0.5, 1024, 32768, 0.12, 0.26, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm in blocks of " + juce::String (c.block));
        VelnProcessor p;
        setRaw (p, "continuous", 1.0f);
        setRaw (p, "rate", 3.0f); // 1/16
        setRaw (p, "attack", 0.0f);
        p.prepareToPlay (48000.0, c.prepared);

        FakePlayHead head;
        head.info.setBpm (c.bpm);
        head.info.setIsPlaying (true);
        p.setPlayHead (&head);

        // Closest points of the passes, in samples from the first block on.
        const double samplesPerBeat = 48000.0 * 60.0 / c.bpm;
        const auto total = (int64_t)std::llround ((c.toBeat - c.fromBeat) * samplesPerBeat);
        std::vector<int64_t> closestPoints;
        int32_t lastSerial = p.getEngine().passSerial;
        juce::AudioBuffer<float> buffer (2, c.block);
        for (int64_t done = 0; done < total; done += c.block)
        {
            head.info.setPpqPosition (c.fromBeat + (double)done / samplesPerBeat);
            buffer.clear();
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);

            for (const auto& voice : p.getEngine().voices)
                if (voice.serial > lastSerial)
                    closestPoints.push_back (voice.params.gridSample);
            lastSerial = p.getEngine().passSerial;
        }

        const auto lines = (int64_t)std::floor (c.toBeat * 4.0) - (int64_t)std::floor (c.fromBeat * 4.0);
        EXPECT_EQ (std::count_if (closestPoints.begin(), closestPoints.end(),
                                  [total] (int64_t sample) { return sample <= total; }),
                   lines);
        EXPECT_EQ (p.displayTempo.load(), c.tempoShown);
        p.setPlayHead (nullptr);
    }
}
