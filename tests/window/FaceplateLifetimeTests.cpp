#include "ProcessorTestUtils.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

#include <functional>

#include <malloc.h>

#include <atomic>
#include <memory>
#include <thread>

// The message loop's single step, so the faceplate's timer can run inside a test.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Runs the message loop for at least `rounds` rounds (an idle round sleeps a millisecond, so
    the display timer gets to tick), and on until `done` holds: the pass conditions wait for what
    they need, counted, however slow the machine. */
void pumpMessages (
    int rounds, const std::function<bool()>& done = [] { return true; })
{
    for (int round = 0; round < rounds || !done(); ++round)
        if (!juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        info.setPpqPosition ((double)position / (sampleRate * 0.5));
        return info;
    }

    int64_t position = 0;
};

/** Plays block after block of noise with a note every few blocks, one attack type after
    another, the way a host's audio thread would. */
struct BlockPlayer
{
    explicit BlockPlayer (VelnProcessor& p)
        : processor (p)
    {
        processor.setPlayHead (&host);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Plays one block; returns the sum of its output samples as a fingerprint. */
    double playBlock()
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        midi.clear();
        const auto note = 60 + (blocks / 40) % 4;
        if (blocks % 40 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8)110), 17);
        if (blocks % 40 == 25)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 3);

        processor.processBlock (buffer, midi);
        host.position += blockSize;
        ++blocks;

        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                sum += buffer.getSample (ch, i);
        return sum;
    }

    VelnProcessor& processor;
    PlayingHost host;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
    juce::Random random{1234};
    int blocks = 0;
};

void paintAt (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (900 * scale), juce::roundToInt (490 * scale),
                       true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}
} // namespace

TEST (FaceplateLifetime, OpeningAndClosingWhileAudioRunsLeavesNothingBehind)
{
    VelnProcessor processor;
    BlockPlayer player (processor);

    std::atomic<bool> stop{false};
    std::atomic<int> played{0};
    std::atomic<bool> finite{true};
    std::thread audio (
        [&]
        {
            while (!stop)
            {
                finite = finite && std::isfinite (player.playBlock());
                ++played;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    size_t heapAfterWarmUp = 0;
    int sawAttack = 0;
    for (int i = 0; i < 60; ++i)
    {
        if (i == 10)
            heapAfterWarmUp = heapInUse();

        testutil::OpenEditor editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 490);

        paintAt (*editor, i % 2 == 0 ? 1.0f : 2.0f); // builds every cached layer
        const int playedBefore = played;
        pumpMessages (20, [&] { return played >= playedBefore + 8; }); // audio plays while it is open
        paintAt (*editor, 1.0f);
        sawAttack += processor.attackActive.load();

        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
    const auto growth = (double)heapInUse() - (double)heapAfterWarmUp;

    // Audio carries on without a window.
    const auto before = played.load();
    pumpMessages (50, [&] { return played > before; });
    stop = true;
    audio.join();

    EXPECT_GT (played.load(), before);
    EXPECT_TRUE (finite);
    EXPECT_GT (sawAttack, 0); // the windows did see attacks while they were open

    // Each painted window holds well over 2 MB of cached pictures: fifty lost windows would
    // leave at least a hundred behind.
    EXPECT_LT (growth, 2.0 * 1024 * 1024);
}

TEST (FaceplateLifetime, AnOpenWindowChangesNeitherSettingsNorSound)
{
    VelnProcessor plain, watched;
    BlockPlayer plainPlayer (plain), watchedPlayer (watched);

    auto valuesOf = [] (VelnProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());
        return values;
    };
    const auto settingsBefore = valuesOf (watched);

    testutil::OpenEditor editor (watched.createEditorIfNeeded());
    for (int block = 0; block < 300; ++block)
    {
        ASSERT_EQ (plainPlayer.playBlock(), watchedPlayer.playBlock()) << "block " << block;
        if (block % 20 == 0)
        {
            paintAt (*editor, 1.0f);
            pumpMessages (17);
        }
        if (block == 150) // a second window, opened mid-stream
        {
            editor.reset();
            editor.reset (watched.createEditorIfNeeded());
        }
    }
    editor.reset();
    pumpMessages (20);

    EXPECT_EQ (valuesOf (watched), settingsBefore);
}
