#include "ProcessorInvariants.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testutil;

TEST (HostTransport, PositionsAndTemposThatAreNoTimelineAreIgnored)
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
        {1.0e308, 16.0, true, 120.0},    {-inf, 16.0, true, 120.0},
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
