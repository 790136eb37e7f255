/*
 * Drives the processor through random episodes and checks each block it returns against rules that
 * must hold whatever the settings. The test draws everything from a single seeded generator,
 * builds one Episode per round and adds up what happened in a shared Totals. An Episode alternates
 * between disturbing the host (rate, reset, automation, transport) and playing a block: it makes
 * input and MIDI, works out what the engine should see, processes in place and compares. The first
 * broken rule travels back as text, empty meaning success, and ends the test. Thresholds on the
 * totals then fail a run in which the conditional checks rarely applied.
 */
#include "ProcessorInvariants.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

using namespace testutil;

namespace
{
constexpr double sampleRates[] = {8000.0,  11025.0, 22050.0,  32000.0,  44100.0, 48000.0,
                                  88200.0, 96000.0, 176400.0, 192000.0, 384000.0};
constexpr int preparedSizes[] = {1, 16, 31, 64, 100, 128, 256, 441, 512, 1024, 2048, 4096, 8192};
// Capacity of the episode's buffers, which are allocated once. It must be at least the largest
// prepared size, since chooseBlockSize() can return that size as it is.
constexpr int largestBlock = 8192;

// The last entry, count, is the exclusive limit for the random draw and is never drawn itself, so
// new signals belong before it.
enum class Signal
{
    silence,
    square,
    denormals,
    noise,
    sine,
    impulses,
    poisoned,
    hot,
    enormous,
    count
};

// One instance is shared by all episodes through a reference, so the thresholds at the end judge
// the whole run.
struct Totals
{
    int episodes = 0, quietEpisodes = 0;
    long long blocks = 0, samples = 0, bitExactBlocks = 0, limitedBlocks = 0, attacks = 0, passes = 0,
              midiEvents = 0;
    double worstPeakRatio = 0.0;
};

float denormal (juce::Random& random)
{
    // The factor runs from 1 to 2^22, while the smallest normal float is 2^23 times denorm_min, so
    // the product stays subnormal and is never zero.
    const float tiny = std::numeric_limits<float>::denorm_min() * (float)(1 + random.nextInt (1 << 22));
    return random.nextBool() ? tiny : -tiny;
}

/** One run of a processor: a layout, a sample rate and block size, a signal and a host. */
class Episode
{
public:
    Episode (juce::Random& r, Totals& t, bool quietEpisode)
        : random (r)
        , totals (t)
        , quiet (quietEpisode)
        , input (2, largestBlock)
        , expected (2, largestBlock)
    {
        // One episode in four is mono. The layout is settled before prepare() runs at the end of
        // the constructor.
        mono = random.nextInt (4) == 0;
        if (mono)
            testutil::useMonoInput (processor);

        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        // Must follow the random settings above, which would otherwise switch these three back on.
        if (quiet)
            for (const char* id : {"trigger", "continuous", "auto"})
                setRaw (processor, id, 0.0f);

        head.info.setBpm (120.0);
        head.info.setIsPlaying (true);
        head.info.setPpqPosition (0.0);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        processor.setPlayHead (&head);
        prepare();
    }

    // The head is declared after the processor and so is destroyed before it; detaching it here
    // keeps the processor from holding a dangling pointer.
    ~Episode() { processor.setPlayHead (nullptr); }

    /** Plays blocks until about `seconds` of audio went through; empty when every check held. */
    std::string run (double seconds)
    {
        // Fixed at the rate in force on entry: 0.5 s at 8000 Hz asks for 4000 samples even if
        // prepare() picks another rate midway. The last block may overshoot the target.
        const auto target = (long long)(seconds * sampleRate);
        for (long long played = 0; played < target;)
        {
            // Comes before the size is chosen, because it may prepare anew and change the size
            // that choice depends on.
            betweenBlocks();
            const int n = chooseBlockSize();
            if (auto failure = playBlock (n); !failure.empty())
                return failure + " (block of " + std::to_string (n) + " at " + std::to_string (sampleRate) +
                       " Hz, prepared " + std::to_string (prepared) + (mono ? ", mono" : ", stereo") + ")";
            played += n;
        }
        return {};
    }

private:
    void prepare()
    {
        sampleRate = sampleRates[random.nextInt ((int)std::size (sampleRates))];
        prepared = preparedSizes[random.nextInt ((int)std::size (preparedSizes))];
        processor.prepareToPlay (sampleRate, prepared);
        // The output bound now counts only input from here on, so loud audio surviving the
        // preparation would show up as output beyond the bound.
        inputPeak = 0.0;
        signal = Signal::noise;
    }

    void betweenBlocks()
    {
        if (random.nextInt (400) == 0)
            prepare();
        else if (random.nextInt (150) == 0)
        {
            processor.reset();
            // As in prepare(): after a reset, earlier input no longer excuses loud output.
            inputPeak = 0.0;
        }

        if (random.nextInt (30) == 0)
            signal = (Signal)random.nextInt ((int)Signal::count);

        // Automation: a few parameters every block, anywhere in their ranges.
        for (int k = 1 + random.nextInt (3); k > 0; --k)
        {
            auto* parameter = processor.getParameters()[random.nextInt (processor.getParameters().size())];
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
            // A quiet episode keeps these at the zero set in the constructor. The skipped turn is
            // not made up, so such a block may see fewer changes.
            if (quiet && (id == "trigger" || id == "continuous" || id == "auto"))
                continue;
            parameter->setValueNotifyingHost (random.nextFloat());
        }

        if (!quiet && random.nextInt (6) == 0)
            setRaw (processor, "trigger", random.nextBool() ? 1.0f : 0.0f);

        changeTransport();
    }

    void changeTransport()
    {
        if (random.nextInt (10) != 0)
            return;

        // Draws 0 to 8, so the default branch is case 8 alone: a host that reports no tempo.
        switch (random.nextInt (9))
        {
            case 0:
                head.info.setIsPlaying (!head.info.getIsPlaying());
                break;
            case 1:
            {
                const double tempos[] = {0.0, -120.0, 1.0, 10000.0, 20.0, 400.0, 1e-300};
                head.info.setBpm (random.nextBool() ? tempos[random.nextInt ((int)std::size (tempos))]
                                                    : 30.0 + 270.0 * random.nextDouble());
                break;
            }
            case 2: // a loop back
                head.info.setPpqPosition (head.info.getPpqPosition().orFallback (0.0) -
                                          16.0 * random.nextDouble());
                break;
            case 3:
                head.info.setPpqPosition (head.info.getPpqPosition().orFallback (0.0) +
                                          (random.nextBool() ? 1.0e9 : -1.0e9));
                break;
            case 4:
                head.info.setPpqPosition (random.nextBool() ? juce::Optional<double>()
                                                            : juce::Optional<double> (-4.0));
                break;
            case 5:
                // The numerator runs from 0 to 16, zero included; the denominator is a power of
                // two from 1 to 16.
                head.info.setTimeSignature (
                    juce::AudioPlayHead::TimeSignature{random.nextInt (17), 1 << random.nextInt (5)});
                break;
            case 6:
                head.present = !head.present;
                break;
            case 7:
                processor.setPlayHead (processor.getPlayHead() == nullptr ? &head : nullptr);
                break;
            default:
                head.info.setBpm ({});
                break;
        }
    }

    // Never returns zero, and may exceed the prepared size: after preparing for 16 samples, case 3
    // can still ask for 8192.
    int chooseBlockSize()
    {
        switch (random.nextInt (10))
        {
            case 0:
                return 1 + random.nextInt (4);
            case 1:
            case 2:
                return prepared;
            case 3:
                return 1 + random.nextInt (largestBlock);
            default:
                return 1 + random.nextInt (std::min (prepared, 1024));
        }
    }

    float nextSample (int channel, int i)
    {
        switch (signal)
        {
            case Signal::silence:
                return 0.0f;
            case Signal::square:
                // squarePeriod is the length of one half-wave: at 100, samples 0 to 99 are +1 and
                // 100 to 199 are -1. The second channel flips 7 samples earlier, so the sides
                // differ.
                return ((phase + i + channel * 7) / squarePeriod) % 2 == 0 ? 1.0f : -1.0f;
            case Signal::denormals:
                return denormal (random);
            case Signal::sine:
                return (float)std::sin (0.3 * (phase + i) * (1 + channel));
            case Signal::impulses:
                return random.nextInt (500) == 0 ? (random.nextBool() ? 1.0f : -1.0f) : 0.0f;
            case Signal::poisoned:
            {
                const float poison[] = {std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity()};
                return random.nextInt (50) == 0 ? poison[random.nextInt (3)]
                                                : random.nextFloat() * 2.0f - 1.0f;
            }
            case Signal::hot:
                return (random.nextFloat() * 2.0f - 1.0f) * 1000.0f;
            case Signal::enormous:
                // Reaches about 3.4e38, far beyond the +200 dBFS clip at 1e10, whereas the hot
                // signal stops at 1000 and is not clipped.
                return (random.nextFloat() * 2.0f - 1.0f) * std::numeric_limits<float>::max();
            case Signal::noise:
            case Signal::count:
                break;
        }
        return random.nextFloat() * 2.0f - 1.0f;
    }

    void fillInput (int n)
    {
        // The period is at least 1, as nextSample() divides by it.
        if (random.nextInt (20) == 0)
            squarePeriod = 1 + random.nextInt (2000);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                input.setSample (ch, i, nextSample (ch, i));
        // Moves on only after both channels are filled, so they share one time base and the waves
        // continue across block borders.
        phase += n;

        // What the engine must see: non-finite samples silenced, samples beyond +200 dBFS
        // clipped there, a mono input on both sides.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float x = input.getSample (mono ? 0 : ch, i);
                // Kept in a separate buffer because processBlock() later overwrites the input in
                // place.
                expected.setSample (ch, i, invariants::engineInput (x));
                // A running maximum since the last prepare or reset, not the peak of this block,
                // so output still ringing from louder earlier input stays within the bound.
                inputPeak = std::max (inputPeak, (double)std::abs (expected.getSample (ch, i)));
            }

        // A mono host leaves whatever it likes in the second channel.
        if (mono)
            for (int i = 0; i < n; ++i)
                input.setSample (1, i, random.nextFloat() * 100.0f);
    }

    void fillMidi (juce::MidiBuffer& midi, int n)
    {
        if (random.nextInt (quiet ? 8 : 3) != 0)
            return;

        // One filled buffer in six is a burst of 50 to 249 events; the others hold 1 to 4.
        const int events = random.nextInt (6) == 0 ? 50 + random.nextInt (200) : 1 + random.nextInt (4);
        for (int e = 0; e < events; ++e)
        {
            // One event in twenty lies at or past the end of the block, from n to n + 99.
            const int position = random.nextInt (20) == 0 ? n + random.nextInt (100) : random.nextInt (n);
            const int note = random.nextInt (128);
            const int channel = 1 + random.nextInt (16);
            // Quiet episodes draw only cases 0 to 3, none of which is a note-on.
            switch (random.nextInt (quiet ? 4 : 7))
            {
                case 0:
                    midi.addEvent (juce::MidiMessage::noteOff (channel, note), position);
                    break;
                case 1:
                    midi.addEvent (
                        juce::MidiMessage::controllerEvent (channel, random.nextBool() ? 120 : 123, 0),
                        position);
                    break;
                case 2:
                    midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position);
                    break;
                case 3:
                    midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextInt (120), 64),
                                   position);
                    break;
                case 4:
                    // MIDI treats a note-on with velocity 0 as a note-off.
                    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8)0), position);
                    break;
                default:
                    // Velocity starts at 1, so this is a real note-on. The narrow range, 58 to 65,
                    // makes repeated and overlapping notes likely.
                    midi.addEvent (juce::MidiMessage::noteOn (channel, 58 + random.nextInt (8),
                                                              (juce::uint8) (1 + random.nextInt (127))),
                                   position);
                    break;
            }
        }
        totals.midiEvents += events;
    }

    /** True when nothing can sound in the next block unless an attack starts in it. */
    bool engineAtRest() const
    {
        const auto& engine = processor.getEngine();
        for (const auto& voice : engine.voices)
            if (voice.active)
                return false;
        // Compared with exact zero, without tolerance, because the result decides whether the
        // output must match bit for bit.
        return !engine.inAttack && !engine.attackFlag && juce::exactlyEqual (engine.sliceAmount, 0.0) &&
               juce::exactlyEqual (engine.duckLevel, 0.0) && juce::exactlyEqual (engine.limiterAmount, 0.0);
    }

    std::string playBlock (int n)
    {
        fillInput (n);
        juce::MidiBuffer midi;
        fillMidi (midi, n);

        // This and the three readings below must be taken before processBlock(), which changes the
        // engine they look at.
        const bool restingBefore = engineAtRest();
        const invariants::LimiterWatch limiter (processor.getEngine());
        const int attacksBefore = processor.getEngine().attackCounter;
        const int passesBefore = processor.getEngine().passSerial;

        // Wraps the input's memory without copying, so the output replaces the input.
        juce::AudioBuffer<float> block (input.getArrayOfWritePointers(), 2, n);
        processor.processBlock (block, midi);

        const auto& engine = processor.getEngine();
        totals.blocks += 1;
        totals.samples += n;
        // Counted as a difference within the block, so whatever a prepare or reset between blocks
        // does to the counter has no effect.
        totals.attacks += engine.attackCounter - attacksBefore;
        totals.passes += engine.passSerial - passesBefore;

        if (!midi.isEmpty())
            return "MIDI left in the buffer";

        const double bound = invariants::outputBound (inputPeak);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float y = block.getSample (ch, i);
                // Tested before the bound, since a comparison with NaN is false and would let it
                // through.
                if (!std::isfinite (y))
                    return "non-finite output at sample " + std::to_string (i);
                if (std::abs (y) > bound)
                    return "output " + std::to_string (y) + " beyond the bound " + std::to_string (bound) +
                           " for an input peak of " + std::to_string (inputPeak);
                // Using the ceiling as the least divisor keeps silent or faint input from giving
                // meaninglessly large ratios.
                totals.worstPeakRatio = std::max (
                    totals.worstPeakRatio, std::abs (y) / std::max (inputPeak, invariants::limiterCeiling));
            }

        if (auto failure = invariants::checkPublishedValues (processor); !failure.empty())
            return failure;

        // The ceiling is checked only when the watch, built before the block, confirms it for the
        // engine as it is afterwards.
        if (limiter.heldThroughout (engine))
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (!invariants::LimiterWatch::withinCeiling (expected.getSample (ch, i),
                                                                  block.getSample (ch, i)))
                        return "output " + std::to_string (block.getSample (ch, i)) +
                               " above the limiter's ceiling for input " +
                               std::to_string (expected.getSample (ch, i));
            totals.limitedBlocks += 1;
        }

        // No attack was running and none started: the input must come out bit for bit.
        if (restingBefore && engine.attackCounter == attacksBefore)
        {
            // Comparing bytes is stricter than ==: it tells -0.0 from 0.0.
            for (int ch = 0; ch < 2; ++ch)
                if (std::memcmp (block.getReadPointer (ch), expected.getReadPointer (ch),
                                 sizeof (float) * (size_t)n) != 0)
                    return "the input did not pass through unchanged without an attack";
            totals.bitExactBlocks += 1;
        }
        else if (quiet)
            return "an attack ran although nothing could trigger one";

        return {};
    }

    juce::Random& random;
    Totals& totals;
    // When set, each block must take the bit-exact path in playBlock(); a block that starts out of
    // rest or counts an attack is a failure.
    const bool quiet;
    VelnProcessor processor;
    FakePlayHead head;
    juce::AudioBuffer<float> input, expected;
    bool mono = false;
    double sampleRate = 48000.0;
    int prepared = 512;
    Signal signal = Signal::noise;
    // Never reset, not even by prepare(), so the waves run on through the whole episode.
    long long phase = 0;
    int squarePeriod = 100;
    double inputPeak = 0.0;
};
} // namespace

TEST (Torture, RandomHostsSignalsAndSettingsNeverBreakTheProcessor)
{
    // The generator is shared by all episodes, so a failing one can only be replayed by running
    // those before it too.
    constexpr juce::int64 seed = 0x7e550;
    constexpr int episodes = 160;
    juce::Random random (seed);
    Totals totals;

    for (int e = 0; e < episodes; ++e)
    {
        // Episodes 3, 7, 11 and so on up to 159 are quiet: 40 of 160.
        const bool quiet = e % 4 == 3;
        Episode episode (random, totals, quiet);
        const auto failure = episode.run (0.2 + 1.8 * random.nextDouble());
        // ASSERT leaves the test at once, so after a failure neither the thresholds nor the
        // summary below are reached.
        ASSERT_EQ (failure, "") << "episode " << e << " of seed " << seed << (quiet ? " (quiet)" : "");
        totals.episodes += 1;
        totals.quietEpisodes += quiet ? 1 : 0;
    }

    // The run must have exercised what it claims to.
    EXPECT_GT (totals.attacks, 100);
    // The ceiling and bit-exact checks are skipped when their conditions are not met, so without
    // these minimums they could pass by never running.
    EXPECT_GT (totals.passes, 1000);
    EXPECT_GT (totals.bitExactBlocks, 1000);
    EXPECT_GT (totals.limitedBlocks, 1000);

    std::cout << "[ torture  ] " << totals.episodes << " episodes (" << totals.quietEpisodes << " quiet), "
              << totals.blocks << " blocks, " << totals.samples << " samples, " << totals.midiEvents
              << " MIDI events, " << totals.attacks << " attacks, " << totals.passes << " passes, "
              << totals.bitExactBlocks << " blocks checked bit for bit, " << totals.limitedBlocks
              << " against the limiter's ceiling; loudest output " << totals.worstPeakRatio
              << " x max(input peak, ceiling)\n";
}
