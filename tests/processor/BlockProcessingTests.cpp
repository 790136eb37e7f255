/*
 * Drives the processor block by block, as a host would, and checks what comes out: audio, display
 * values, hold edges and the engine's hold. Most tests switch Continuous off first, so that a hold
 * can come only from the trigger parameter or from notes. Settings are made before preparing, then
 * audio and MIDI go through the same call, which changes the audio in place and empties the MIDI
 * buffer. The event queue describes the latest block alone, so the tests read it before running
 * another.
 */
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testutil;

namespace
{
bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch),
                         sizeof (float) * (size_t)a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

// The size is 512 before any preparation. A prepared block of 16 is raised to 32, one of 256 is
// taken as it is.
TEST (BlockProcessing, ChunkSizeIsThePreparedBlockSizeButAtLeast32)
{
    VelnProcessor p;
    EXPECT_EQ (p.getChunkSize(), 512);
    p.prepareToPlay (48000.0, 16);
    EXPECT_EQ (p.getChunkSize(), 32);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getChunkSize(), 256);
}

TEST (BlockProcessing, WithoutAttacksTheInputPassesBitForBit)
{
    // Continuous off and no trigger: whatever the sound settings, nothing may change.
    struct Case
    {
        double sampleRate;
        int prepared, block;
    };
    // The blocks deliberately disagree with the prepared size: 1000 samples against 256, 17
    // against 64, and single samples against 16. Bypassing has to hold wherever the block ends.
    const Case cases[] = {{44100.0, 512, 512}, {48000.0, 256, 1000}, {96000.0, 64, 17}, {48000.0, 16, 1}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, block " + juce::String (c.block));
        VelnProcessor p;
        setRaw (p, "continuous", 0.0f);
        setRaw (p, "mix", 50.0f);
        setRaw (p, "lowHold", 120.0f);
        setRaw (p, "blend", 1.0f);
        p.prepareToPlay (c.sampleRate, c.prepared);

        // A fixed seed keeps the noise the same from run to run, so a failure can be repeated.
        juce::Random random (7);
        for (int b = 0; b < 20; ++b)
        {
            juce::AudioBuffer<float> buffer (2, c.block);
            fillNoise (buffer, random);
            // Processing overwrites its buffer, so the comparison needs a copy taken beforehand.
            juce::AudioBuffer<float> original (buffer);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            ASSERT_TRUE (sameBits (buffer, original));
        }
    }
}

// With one input channel the right side of the buffer is output only, so whatever it held has to
// be replaced by the left.
TEST (BlockProcessing, MonoInputIsCopiedToTheRight)
{
    VelnProcessor p;
    // The layout is chosen before preparing; if it were refused, the rest would test stereo
    // instead, hence the assertion.
    ASSERT_TRUE (useMonoInput (p));
    setRaw (p, "continuous", 0.0f);
    p.prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::Random random (3);
    fillNoise (buffer, random);
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
        // The right output is compared with the left input, not with the right side of the copy.
        ASSERT_EQ (buffer.getSample (1, i), original.getSample (0, i));
    }
}

// A buffer with a single channel is left as it is, but its MIDI is still taken out, so that no
// events pass on to the output.
TEST (BlockProcessing, MidiIsConsumedAndTooFewChannelsOnlyClearIt)
{
    VelnProcessor p;
    setRaw (p, "continuous", 0.0f);
    p.prepareToPlay (48000.0, 64);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)100), 5);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 9);

    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    // One non-zero sample in silence is enough to show whether the audio was cleared or altered.
    mono.setSample (0, 3, 0.25f);
    p.processBlock (mono, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (mono.getSample (0, 3), 0.25f);

    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)100), 500); // beyond the block
    juce::AudioBuffer<float> stereo (2, 64);
    stereo.clear();
    p.processBlock (stereo, midi);
    EXPECT_TRUE (midi.isEmpty());
}

// The same play head is changed between blocks, so each expectation also shows that the position
// is read afresh for every block.
TEST (BlockProcessing, TempoAndSyncAreReadFromTheHost)
{
    VelnProcessor p;
    setRaw (p, "continuous", 0.0f);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // No play head: the engine runs on its own clock at the last tempo.
    buffer.clear();
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.hostSync.load(), 0);
    EXPECT_DOUBLE_EQ (p.displayTempo.load(), 120.0);

    FakePlayHead head;
    head.info.setBpm (90.0);
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (16.0);
    p.setPlayHead (&head);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.hostSync.load(), 1);
    EXPECT_DOUBLE_EQ (p.displayTempo.load(), 90.0);

    // A tempo of 0 keeps the last good one; a stopped host is not synced.
    head.info.setBpm (0.0);
    head.info.setIsPlaying (false);
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.hostSync.load(), 0);
    EXPECT_DOUBLE_EQ (p.displayTempo.load(), 90.0);

    // Playing without a beat position is not synced either.
    head.info.setIsPlaying (true);
    head.info.setPpqPosition ({});
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.hostSync.load(), 0);
    // The head is declared after the processor and so is destroyed first; detaching it leaves no
    // dangling pointer behind.
    p.setPlayHead (nullptr);
}

TEST (BlockProcessing, NonFiniteInputIsSilencedAndNeverPoisonsLaterPasses)
{
    // Two instances hear the same music during a held attack; one of them also gets a burst of
    // NaN and infinities, the other zeros in their place. Their outputs must match exactly and
    // stay finite.
    const float poison[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};

    // Both get identical settings and a held trigger, with low hold and air turned up, so the
    // burst meets an engine at work rather than the bypass.
    VelnProcessor poisoned, clean;
    for (auto* p : {&poisoned, &clean})
    {
        setRaw (*p, "continuous", 0.0f);
        setRaw (*p, "trigger", 1.0f);
        setRaw (*p, "attack", 2.0f);
        setRaw (*p, "lowHold", 120.0f);
        setRaw (*p, "air", 100.0f);
        p->prepareToPlay (48000.0, 512);
    }

    juce::Random random (11);
    for (int b = 0; b < 200; ++b)
    {
        juce::AudioBuffer<float> a (2, 512);
        fillNoise (a, random);
        // Copied before the burst is written, so the two inputs differ at the replaced samples and
        // nowhere else.
        juce::AudioBuffer<float> z (a);
        if (b >= 20 && b < 23)
            for (int i = 0; i < 512; i += 7)
            {
                // A stride of 7 alternates the channels and goes through the three values: sample
                // 0 is NaN on the left, 7 is +infinity on the right, 14 is -infinity on the left.
                a.setSample (i % 2, i, poison[(size_t)(i % 3)]);
                z.setSample (i % 2, i, 0.0f);
            }

        juce::MidiBuffer midi;
        poisoned.processBlock (a, midi);
        clean.processBlock (z, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                // Checked through the 177 blocks after the burst too, since a bad value kept in a
                // filter or delay would surface only later.
                ASSERT_TRUE (std::isfinite (a.getSample (ch, i))) << "block " << b;
                ASSERT_EQ (a.getSample (ch, i), z.getSample (ch, i)) << "block " << b;
            }
    }
}

namespace
{
// Returns a copy of the events from the latest block, because the next call to processBlock
// replaces the queue's content.
std::vector<AttackEvent> lastEvents (const VelnProcessor& p)
{
    const auto& q = p.getTriggers();
    return {q.queueData(), q.queueData() + q.size()};
}

// Feeds silence, as only the events matter here. The MIDI buffer comes back empty and can be
// filled again for the next block.
void runBlock (VelnProcessor& p, juce::MidiBuffer& midi, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    p.processBlock (buffer, midi);
}
} // namespace

TEST (BlockProcessing, MidiBytesBecomeHoldEdges)
{
    VelnProcessor p;
    setRaw (p, "continuous", 0.0f);
    p.prepareToPlay (48000.0, 64);

    juce::MidiBuffer midi;
    const juce::uint8 sysex[] = {0xf0, 0x7e, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xf7};
    midi.addEvent (sysex, (int)sizeof (sysex), 1);
    midi.addEvent (juce::MidiMessage::noteOn (3, 61, (juce::uint8)127), 2);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)90), 4);   // leads the hold
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)0), 6);    // velocity 0 = off
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 120, 0), 8);       // all sound off
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 9);              // ignored
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)50), 500); // past the end: last sample
    runBlock (p, midi);
    EXPECT_TRUE (midi.isEmpty());

    const auto e = lastEvents (p);
    // Seven messages make four edges. The system exclusive message and the pitch wheel are
    // ignored, and the release at sample 6 changes nothing because key 64 is leading the hold by
    // then.
    ASSERT_EQ (e.size(), 4u);
    EXPECT_EQ (e[0].offset, 2);
    EXPECT_TRUE (e[0].on);
    EXPECT_EQ (e[0].attack, AttackType::shuriken);
    EXPECT_FLOAT_EQ (e[0].intensity, 1.0f);
    EXPECT_EQ (e[1].offset, 4);
    // A second key during a hold does not start a new one; it takes over the lead, with its own
    // attack and intensity.
    EXPECT_EQ (e[1].kind, AttackEvent::noteLeads);
    EXPECT_EQ (e[1].attack, AttackType::fromParameter);
    EXPECT_FLOAT_EQ (e[1].intensity, 90.0f / 127.0f);
    EXPECT_EQ (e[2].offset, 8);
    EXPECT_FALSE (e[2].on);
    // The event at 500 is moved to the last sample of the block, 64 - 1 = 63, rather than dropped.
    EXPECT_EQ (e[3].offset, 63);
    EXPECT_TRUE (e[3].on);
    EXPECT_EQ (e[3].attack, AttackType::fromParameter);
    EXPECT_FLOAT_EQ (e[3].intensity, 50.0f / 127.0f);
}

// Continuous is left at its default here. Only changes of the transport produce events: one when
// playing starts, one when it stops.
TEST (BlockProcessing, ContinuousFollowsTheHostTransport)
{
    VelnProcessor p;
    FakePlayHead head;
    head.info.setBpm (120.0);
    head.info.setPpqPosition (0.0);
    head.info.setIsPlaying (false);
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    runBlock (p, midi);
    EXPECT_TRUE (lastEvents (p).empty()) << "stopped host: no hold";

    head.info.setIsPlaying (true);
    runBlock (p, midi);
    auto e = lastEvents (p);
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].offset, 0);
    EXPECT_TRUE (e[0].on);

    // The host is still playing, so the hold goes on without a new edge.
    runBlock (p, midi);
    EXPECT_TRUE (lastEvents (p).empty());

    head.info.setIsPlaying (false);
    runBlock (p, midi);
    e = lastEvents (p);
    ASSERT_EQ (e.size(), 1u);
    EXPECT_FALSE (e[0].on);

    // Without a play head Continuous holds permanently.
    p.setPlayHead (nullptr);
    runBlock (p, midi);
    e = lastEvents (p);
    ASSERT_EQ (e.size(), 1u);
    EXPECT_TRUE (e[0].on);
    EXPECT_EQ (p.hostSync.load(), 0);
}

TEST (BlockProcessing, AnUnpreparedProcessorPassesTheAudioThroughAndWorksOncePrepared)
{
    // Some hosts process (or reset) an instance before preparing it, e.g. while a device fails.
    VelnProcessor p;
    // The pad is held before preparation, yet neither it nor the notes below may affect the audio
    // until the processor is prepared.
    setRaw (p, "trigger", 1.0f);
    p.reset();

    juce::Random random (3);
    // Covers a usual block, one far larger than the chunk size of 512 and a single sample.
    for (int block : {512, 4096, 1})
    {
        juce::AudioBuffer<float> buffer (2, block);
        fillNoise (buffer, random);
        juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)127), 0);
        p.processBlock (buffer, midi);
        EXPECT_TRUE (sameBits (buffer, original)) << "block of " << block;
        EXPECT_TRUE (midi.isEmpty());
    }

    // Once prepared, the held pad attacks as usual.
    p.prepareToPlay (48000.0, 512);
    bool changed = false;
    // The attack need not be audible in the first block, so up to 40 are allowed, about 0.43
    // seconds at 48 kHz. The loop ends at the first block that differs.
    for (int b = 0; b < 40 && !changed; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        fillNoise (buffer, random);
        juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        changed = !sameBits (buffer, original);
    }
    EXPECT_TRUE (changed);
}

TEST (BlockProcessing, TheEngineEndsEveryBlockInTheHoldOfTheNotes)
{
    // Whatever the notes do within a block, the engine's hold must end as the keys are: a key
    // played twice is one key, and a flood of edges beyond the event queue still ends on the
    // last of them.
    struct Case
    {
        const char* name;
        // Fills the second block, after which key 61 is released at sample 50.
        std::function<void (juce::MidiBuffer&)> addNotes;
        bool held;
    };
    const Case cases[] = {
        {"a key played twice, released once",
         [] (juce::MidiBuffer& m)
         {
             m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 1);
             m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 2);
             m.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
         },
         false},
        {"the same key on two channels, one released",
         [] (juce::MidiBuffer& m)
         {
             m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 1);
             m.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8)100), 2);
             m.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
         },
         true},
        {"a release, forty taps, and nothing held",
         [] (juce::MidiBuffer& m)
         {
             // Lets go of the key held from the block before, so the taps that follow start from
             // no hold at all.
             m.addEvent (juce::MidiMessage::noteOff (1, 61), 0);
             for (int i = 1; i <= 40; ++i)
             {
                 // Press and release share a sample position. The MIDI buffer keeps events of
                 // equal time in the order they were added, so each tap ends released.
                 m.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8)100), i);
                 m.addEvent (juce::MidiMessage::noteOff (1, 62), i);
             }
         },
         false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VelnProcessor p;
        setRaw (p, "continuous", 0.0f);
        p.prepareToPlay (48000.0, 64);

        juce::MidiBuffer midi;
        // The hold begins in a block of its own, so the notes under test meet an engine that is
        // already holding.
        midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8)100), 0);
        runBlock (p, midi);
        ASSERT_TRUE (p.getEngine().hold);

        c.addNotes (midi);
        // Sample 50 lies after all the notes added above, so this release comes last. In the case
        // of forty taps it concerns a key that is already up.
        midi.addEvent (juce::MidiMessage::noteOff (1, 61), 50);
        runBlock (p, midi);
        EXPECT_EQ (p.getTriggers().isHolding(), c.held);
        // The trigger logic can be right while the engine has missed an edge that did not fit the
        // queue, so both are compared with the keys.
        EXPECT_EQ (p.getEngine().hold, c.held);
    }
}
