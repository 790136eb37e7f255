#include "AudioThreadChecks.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <vector>

using namespace testutil;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedBlock = 256;
constexpr int longestBlock = 1000; // longer than the prepared size: played in sub-blocks

// The host's audio callback. Everything inside runs in a real-time context under
// RealtimeSanitizer, which aborts on the first allocation, lock or wait.
void processInAudioThread (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                           juce::MidiBuffer& midi) VELN_NONBLOCKING
{
    processor.processBlock (buffer, midi);
}

void resetInAudioThread (juce::AudioProcessor& processor) VELN_NONBLOCKING
{
    processor.reset();
}

void expectAudioThreadSafe (const AudioThreadReport& report)
{
    EXPECT_EQ (report.allocations, 0) << "allocator calls on the audio thread";
    EXPECT_EQ (report.locks, 0) << "locks taken on the audio thread";
    EXPECT_EQ (report.waits, 0) << "waits on the audio thread";
}

/** Plays a processor the way a host does: buffers, MIDI and transport are prepared outside the
    callback, and only the processor's own calls run inside the watch. */
class HostCallback
{
public:
    explicit HostCallback (juce::AudioProcessor& p)
        : processor (p)
        , storage (2, longestBlock)
    {
        midi.ensureSize (4096);
        head.info.setBpm (120.0);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        head.info.setIsPlaying (true);
        head.info.setPpqPosition (0.0);
        processor.setPlayHead (&head);
    }

    ~HostCallback() { processor.setPlayHead (nullptr); }

    void play (int numSamples)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                storage.setSample (ch, i, random.nextFloat() - 0.5f);

        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 2, numSamples);
        {
            AudioThreadWatch watch;
            processInAudioThread (processor, block, midi);
            report += watch.report();
        }
        ++callbacks;

        if (head.info.getIsPlaying())
            if (const auto ppq = head.info.getPpqPosition())
                head.info.setPpqPosition (*ppq + numSamples * bpm() / (60.0 * sampleRate));
    }

    void reset()
    {
        AudioThreadWatch watch;
        resetInAudioThread (processor);
        report += watch.report();
    }

    void addMidi (const juce::MidiMessage& message, int offset) { midi.addEvent (message, offset); }

    double bpm() const { return head.info.getBpm().orFallback (120.0); }

    juce::AudioProcessor& processor;
    testutil::FakePlayHead head;
    AudioThreadReport report;
    long long callbacks = 0;

private:
    juce::AudioBuffer<float> storage;
    juce::MidiBuffer midi;
    juce::Random random{17};
};

/** Attacks the engine started since the last call, across resets. */
struct AttackCounter
{
    explicit AttackCounter (const VelnProcessor& p)
        : processor (p)
    {
    }

    int startedSinceLastCall()
    {
        const int now = processor.getEngine().attackCounter;
        const int started = now >= last ? now - last : now;
        last = now;
        return started;
    }

    const VelnProcessor& processor;
    int last = 0;
};

/** Plays on until no attack runs or waits to start (or a second of audio has gone by). */
void playUntilIdle (const VelnProcessor& p, HostCallback& host)
{
    for (int b = 0; b < 200 && (p.getEngine().inAttack || p.getEngine().pending); ++b)
        host.play (preparedBlock);
}

struct Scene
{
    int attack, output, blend;
    float lowHold;
};

/** One pass through everything a session does to the audio thread, for one combination of the
    sound settings. Returns the attacks each way of triggering started, in order: Continuous, pad
    tap, MIDI hold, Auto, pad held across a reset. */
std::vector<int> playScene (VelnProcessor& p, HostCallback& host, const Scene& scene)
{
    setRaw (p, "attack", (float)scene.attack);
    setRaw (p, "output", (float)scene.output);
    setRaw (p, "blend", (float)scene.blend);
    setRaw (p, "lowHold", scene.lowHold);
    setRaw (p, "rate", 3.0f); // 1/16
    setRaw (p, "hits", 4.0f);
    setRaw (p, "auto", 0.0f);
    setRaw (p, "trigger", 0.0f);
    setRaw (p, "air", 100.0f);
    setRaw (p, "continuous", 1.0f);
    host.head.info.setBpm (120.0);
    host.head.info.setIsPlaying (true);
    host.head.info.setPpqPosition (0.0);

    p.prepareToPlay (sampleRate, preparedBlock);
    AttackCounter attacks (p);
    std::vector<int> started;

    // Continuous from the very first block after prepareToPlay, then the host stops.
    for (int b = 0; b < 40; ++b)
        host.play (preparedBlock);
    host.head.info.setIsPlaying (false);
    for (int b = 0; b < 30; ++b)
        host.play (preparedBlock);
    playUntilIdle (p, host);
    started.push_back (attacks.startedSinceLastCall());

    // A tap of the pad on the internal clock, in uneven blocks.
    setRaw (p, "continuous", 0.0f);
    setRaw (p, "trigger", 1.0f);
    host.play (preparedBlock);
    setRaw (p, "trigger", 0.0f);
    for (const int size : {1, 17, 255, longestBlock, 64, longestBlock, 3, preparedBlock, longestBlock})
        host.play (size);
    playUntilIdle (p, host);
    started.push_back (attacks.startedSinceLastCall());

    // A held note of the scene's attack type with tempo changes, a flood of notes beyond the
    // event queue, note-offs without note-ons, velocity 0 and both "all off" controllers.
    host.head.info.setIsPlaying (true);
    host.addMidi (juce::MidiMessage::noteOn (1, 60 + scene.attack, (juce::uint8)100), 10);
    const double tempos[] = {60.0, 0.0, -20.0, 1.0, 10000.0, 133.0, 400.0, 20.0};
    for (int b = 0; b < 16; ++b)
    {
        host.head.info.setBpm (tempos[b % 8]);
        host.play (preparedBlock);
    }
    for (int i = 0; i < 100; ++i)
        host.addMidi (juce::MidiMessage::noteOn (1, 40 + i % 40, (juce::uint8) (1 + i % 127)), i);
    host.addMidi (juce::MidiMessage::noteOn (1, 64, (juce::uint8)0), 120);
    host.addMidi (juce::MidiMessage::noteOff (1, 70), 121);
    host.play (preparedBlock);
    host.addMidi (juce::MidiMessage::allNotesOff (1), 3);
    host.addMidi (juce::MidiMessage::noteOff (1, 61), 4);
    host.play (preparedBlock);
    host.addMidi (juce::MidiMessage::noteOn (1, 62, (juce::uint8)127), 0);
    host.addMidi (juce::MidiMessage::allSoundOff (1), 200);
    host.play (preparedBlock);
    host.head.info.setBpm (120.0);
    for (int b = 0; b < 30; ++b)
        host.play (preparedBlock);
    playUntilIdle (p, host);
    started.push_back (attacks.startedSinceLastCall());

    // Auto every 4 bars at the fastest tempo, from just before the phrase's last beat; then the
    // host loops back over it and jumps a billion beats either way.
    setRaw (p, "auto", 1.0f);
    host.head.info.setBpm (400.0);
    for (const double jump : {14.8, 14.8, 1.0e9 + 14.8, -1.0e9 + 14.8})
    {
        host.head.info.setPpqPosition (jump);
        for (int b = 0; b < 40; ++b)
            host.play (preparedBlock);
    }
    setRaw (p, "auto", 0.0f);
    playUntilIdle (p, host);
    started.push_back (attacks.startedSinceLastCall());

    // The pad held across a reset: the first block after it starts a new hold.
    host.head.info.setBpm (120.0);
    setRaw (p, "trigger", 1.0f);
    for (int b = 0; b < 10; ++b)
        host.play (preparedBlock);
    host.reset();
    setRaw (p, "trigger", 0.0f);
    host.play (preparedBlock);
    setRaw (p, "trigger", 1.0f);
    for (int b = 0; b < 20; ++b)
        host.play (b % 2 == 0 ? longestBlock : 7);
    setRaw (p, "trigger", 0.0f);
    for (int b = 0; b < 10; ++b)
        host.play (preparedBlock);
    started.push_back (attacks.startedSinceLastCall());

    return started;
}

/** Allocates or locks after an ordinary block: what the checks must catch. */
class FaultyProcessor : public VelnProcessor
{
public:
    enum class Fault
    {
        allocates,
        locks
    };

    explicit FaultyProcessor (Fault f)
        : fault (f)
    {
        setRaw (*this, "continuous", 0.0f);
        prepareToPlay (sampleRate, preparedBlock);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        VelnProcessor::processBlock (buffer, midi);

        if (fault == Fault::allocates)
        {
            sink = new std::vector<float> (64);
            delete sink;
        }
        else
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++lockedBlocks;
        }
    }

    using VelnProcessor::processBlock;

    static inline std::vector<float>* volatile sink = nullptr;

private:
    const Fault fault;
    std::mutex mutex;
    int lockedBlocks = 0;
};

AudioThreadReport playFaultyBlock (FaultyProcessor::Fault fault)
{
    FaultyProcessor p (fault);
    HostCallback host (p);
    host.play (preparedBlock);
    return host.report;
}
} // namespace

TEST (AudioThreadSafety, EverySessionPathRunsWithoutAllocatingLockingOrWaiting)
{
    VelnProcessor p;
    HostCallback host (p);
    int scenes = 0;

    for (int attack = 0; attack < 4; ++attack)
        for (int output = 0; output < 2; ++output)
            for (int blend = 0; blend < 3; ++blend)
                for (const float lowHold : {0.0f, 120.0f})
                {
                    const Scene scene{attack, output, blend, lowHold};
                    SCOPED_TRACE (juce::String::formatted ("attack %d, output %d, blend %d, low hold %g",
                                                           attack, output, blend, (double)lowHold)
                                      .toStdString());
                    const int passesBefore = p.getEngine().passSerial;
                    const auto started = playScene (p, host, scene);

                    // Each way of triggering really started attacks, so their paths ran.
                    const char* ways[] = {"Continuous", "tap", "MIDI hold", "Auto", "hold across reset"};
                    for (size_t i = 0; i < started.size(); ++i)
                        EXPECT_GT (started[i], 0) << ways[i];
                    EXPECT_GT (p.getEngine().passSerial - passesBefore, 10);

                    expectAudioThreadSafe (host.report);
                    host.report = {};
                    ++scenes;
                }

    EXPECT_EQ (scenes, 48);
    std::cout << "[ realtime ] " << scenes << " scenes, " << host.callbacks << " audio callbacks\n";
}

#if VELN_REALTIME_SANITIZER
// The sanitizer stops the program at the first violation, so each faulty fixture runs in a
// child process that must die with its report.
TEST (AudioThreadSafetyDeathTest, TheSanitizerStopsARenderThatAllocatesOrLocks)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (playFaultyBlock (FaultyProcessor::Fault::allocates), "RealtimeSanitizer.*(malloc|new)");
    EXPECT_DEATH (playFaultyBlock (FaultyProcessor::Fault::locks), "RealtimeSanitizer.*pthread_mutex_lock");
}
#else
TEST (AudioThreadSafety, TheChecksCatchARenderThatAllocatesOrLocks)
{
    EXPECT_NONFATAL_FAILURE (expectAudioThreadSafe (playFaultyBlock (FaultyProcessor::Fault::allocates)),
                             "allocator calls on the audio thread");

    if (audioThreadWatchSeesLocks())
        EXPECT_NONFATAL_FAILURE (expectAudioThreadSafe (playFaultyBlock (FaultyProcessor::Fault::locks)),
                                 "locks taken on the audio thread");
}
#endif
