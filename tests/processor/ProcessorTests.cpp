/*
 * Checks what the processor answers a host before it plays audio: its fixed properties, its single
 * program, the bus layouts it takes and the preset state it starts with. Each test builds its own
 * VelnProcessor, so no test sees another's changes. Whole lists from normalisedValues are
 * compared, so a change to one parameter is enough to fail.
 */
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

using namespace testutil;

TEST (Processor, FixedAnswers)
{
    VelnProcessor p;
    EXPECT_EQ (p.getName(), "VELN Tesso");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.3);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsMPE());
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // A new instance starts stereo to stereo, one of the two layouts BusLayouts expects to be
    // supported.
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, OneProgramNamedDefaultThatNothingChanges)
{
    VelnProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (1), "");
    // Taken before both calls, so a program change that moved a parameter would show in the last
    // comparison.
    const auto before = normalisedValues (p);
    p.setCurrentProgram (0);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (normalisedValues (p), before);
}

TEST (Processor, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct LayoutCase
    {
        const char* name;
        Set input, output;
        bool supported;
    };
    // The rows pin one rule: the output must be stereo and the input mono or stereo. A disabled
    // input is refused.
    const LayoutCase cases[] = {
        {"stereo in, stereo out", Set::stereo(), Set::stereo(), true},
        {"mono in, stereo out", Set::mono(), Set::stereo(), true},
        {"stereo in, mono out", Set::stereo(), Set::mono(), false},
        {"mono in, mono out", Set::mono(), Set::mono(), false},
        {"disabled input", Set::disabled(), Set::stereo(), false},
        {"5.1 in", Set::create5point1(), Set::stereo(), false},
        {"5.1 out", Set::stereo(), Set::create5point1(), false},
        {"LCR in", Set::createLCR(), Set::stereo(), false},
    };

    VelnProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST (Processor, FreshPresetStateHasNoNameAndIsUnmodified)
{
    VelnProcessor p;
    EXPECT_TRUE (p.presetState.presetName.isEmpty());
    // The snapshot already matches the current values, although nothing has been loaded yet.
    EXPECT_EQ (p.presetState.snapshot, normalisedValues (p));
}
