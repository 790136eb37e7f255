#include "PresetFile.h"
#include "PresetStore.h"
#include "ProcessorInvariants.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testutil;

// JUCE's Linux message loop, one message at a time: lets the editors' timers and asynchronous
// updates run on this thread without a modal loop (which the build does not permit).
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
/** The parameters that the two session documents set to different values, with their values in
    document A and document B. No other thread changes them, so every document saved while the
    threads run must hold all of A's values or all of B's: anything else is a torn document. */
struct DocumentParameter
{
    const char* id;
    float a, b;
};

const DocumentParameter documentParameters[] = {
    {"attack", 0, 3},      {"rate", 1, 4},  {"hits", 2, 7},       {"length", 30, 90}, {"colour", 10, 80},
    {"sharpness", 20, 70}, {"air", 30, 60}, {"distance", 20, 90}, {"blend", 0, 2},    {"mix", 40, 90},
};

/** What the host's automation moves meanwhile, as normalised values. */
const char* const automatedParameters[] = {"intensity", "doppler", "lowHold", "output"};
const float finalAutomation[] = {0.25f, 0.5f, 0.75f, 1.0f};

juce::MemoryBlock documentBlob (bool b)
{
    VelnProcessor scratch;
    for (const auto& parameter : documentParameters)
        setRaw (scratch, parameter.id, b ? parameter.b : parameter.a);
    juce::MemoryBlock blob;
    scratch.getStateInformation (blob);
    return blob;
}

/** 0 when the document holds all of A's values, 1 for all of B's, -1 otherwise. */
int whichDocument (const juce::XmlElement& xml)
{
    int params = 0;
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        juce::ignoreUnused (child), ++params;
    if (params != 17 || xml.getIntAttribute ("stateVersion") != 1)
        return -1;

    bool allA = true, allB = true;
    for (const auto& parameter : documentParameters)
    {
        auto* child = xml.getChildByAttribute ("id", parameter.id);
        if (child == nullptr)
            return -1;
        const auto value = (float)child->getDoubleAttribute ("value", -1000.0);
        allA = allA && juce::exactlyEqual (value, parameter.a);
        allB = allB && juce::exactlyEqual (value, parameter.b);
    }
    return allA ? 0 : allB ? 1 : -1;
}

constexpr int minimumEditors = 200, minimumBlocks = 100, minimumRestores = 100, minimumSaves = 50,
              minimumAutomation = 1000;

struct Counters
{
    std::atomic<int> blocks{0}, nonFinite{0}, restores{0}, saves{0}, torn{0}, automation{0};
};
} // namespace

TEST (ThreadStress, AudioStateAutomationPresetsAndEditorsAtOnce)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("veln-thread-stress", "", false);
    const juce::MemoryBlock blobs[] = {documentBlob (false), documentBlob (true)};
    {
        // Presets "A" and "B" hold the two documents too.
        for (int d = 0; d < 2; ++d)
        {
            VelnProcessor scratch;
            scratch.setStateInformation (blobs[d].getData(), (int)blobs[d].getSize());
            PresetStore scratchStore (scratch.presetState, folder.getFullPathName());
            ASSERT_TRUE (scratchStore.writePreset (d == 0 ? "A" : "B"));
        }
    }

    VelnProcessor p;
    p.setStateInformation (blobs[0].getData(), (int)blobs[0].getSize());
    p.prepareToPlay (48000.0, 256);
    PresetStore store (p.presetState, folder.getFullPathName());
    FakePlayHead head;
    head.info.setBpm (140.0);
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (0.0);
    p.setPlayHead (&head);

    Counters counters;
    std::atomic<bool> stopAudio{false}, stopHost{false}, finishAutomation{false};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            juce::Random random (1);
            for (int block = 0; !stopAudio; ++block)
            {
                fillNoise (buffer, random);
                if (block % 50 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 4, (juce::uint8)100), 0);
                if (block % 50 == 20)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
                p.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (!std::isfinite (buffer.getSample (ch, i)))
                            ++counters.nonFinite;
                ++counters.blocks;
            }
        });

    std::thread host (
        [&]
        {
            for (int i = 0; !stopHost; ++i)
            {
                if (i % 3 < 2)
                {
                    p.setStateInformation (blobs[i % 3].getData(), (int)blobs[i % 3].getSize());
                    ++counters.restores;
                    continue;
                }

                juce::MemoryBlock saved;
                p.getStateInformation (saved);
                const auto xml =
                    juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
                if (xml == nullptr || whichDocument (*xml) < 0)
                    ++counters.torn;
                ++counters.saves;
            }
        });

    std::thread automation (
        [&]
        {
            juce::Random random (2);
            while (!finishAutomation)
            {
                for (const char* id : automatedParameters)
                {
                    auto* parameter = p.parameters.getParameter (id);
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (random.nextFloat());
                    parameter->endChangeGesture();
                    ++counters.automation;
                }
            }

            // The last word: these values must stick.
            for (size_t i = 0; i < std::size (automatedParameters); ++i)
                p.parameters.getParameter (automatedParameters[i])
                    ->setValueNotifyingHost (finalAutomation[i]);
        });

    // The message thread: editors open and close, presets are saved and loaded, and the display
    // values are read the way the window's timer reads them.
    // Counted, not timed: it runs until this thread has opened its 200 editors and the others
    // have done their share, however busy the machine is (ctest's timeout catches a hang).
    const auto othersDidTheirShare = [&]
    {
        return counters.blocks > minimumBlocks && counters.restores > minimumRestores &&
               counters.saves > minimumSaves && counters.automation > minimumAutomation;
    };
    int editors = 0, presetLoads = 0, presetSaves = 0;
    std::vector<std::string> messageThreadFailures;
    for (int i = 0; i < minimumEditors || !othersDidTheirShare(); ++i)
    {

        testutil::OpenEditor editor (p.createEditorIfNeeded());
        ++editors;

        if (store.loadPreset (i % 3 == 0 ? "A" : i % 3 == 1 ? "B" : "Saved") || i % 3 == 2)
            ++presetLoads;

        if (i % 2 == 0)
        {
            if (!store.writePreset ("Saved"))
                messageThreadFailures.push_back ("a preset could not be saved");
            else if (const auto saved = PresetFile::read (store.fileFor ("Saved")); saved == nullptr)
                messageThreadFailures.push_back ("a saved preset does not read back");
            else if (whichDocument (*saved) < 0)
                ++counters.torn;
            ++presetSaves;
        }

        juce::ignoreUnused (store.isModified(), store.neighbour (1), store.listNames());
        if (auto failure = invariants::checkPublishedValues (p); !failure.empty())
            messageThreadFailures.push_back (failure);

        for (int m = 0; m < 5; ++m)
            juce::detail::dispatchNextMessageOnSystemQueue (true);
        editor.reset();
    }

    stopHost = true;
    host.join();
    finishAutomation = true;
    automation.join();

    // No automation value may be lost: every last write is what the parameters, the state
    // document and the audio thread's values all hold.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int)saved.getSize());
    ASSERT_NE (xml, nullptr);
    for (size_t i = 0; i < std::size (automatedParameters); ++i)
    {
        auto* parameter = p.parameters.getParameter (automatedParameters[i]);
        const float expected = parameter->convertFrom0to1 (finalAutomation[i]);
        EXPECT_EQ (parameter->getValue(), finalAutomation[i]) << automatedParameters[i];
        EXPECT_EQ (p.parameters.getRawParameterValue (automatedParameters[i])->load(), expected)
            << automatedParameters[i];
        auto* child = xml->getChildByAttribute ("id", automatedParameters[i]);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ ((float)child->getDoubleAttribute ("value"), expected) << automatedParameters[i];
    }

    stopAudio = true;
    audio.join();
    p.setPlayHead (nullptr);
    folder.deleteRecursively();

    EXPECT_EQ (counters.torn.load(), 0) << "torn state documents";
    EXPECT_EQ (counters.nonFinite.load(), 0) << "non-finite output samples";
    EXPECT_TRUE (messageThreadFailures.empty()) << messageThreadFailures.front();

    // Everything really ran side by side.
    EXPECT_GT (counters.blocks.load(), minimumBlocks);
    EXPECT_GT (counters.restores.load(), minimumRestores);
    EXPECT_GT (counters.saves.load(), minimumSaves);
    EXPECT_GT (counters.automation.load(), minimumAutomation);
    EXPECT_GE (editors, minimumEditors);
    std::cout << "[ stress   ] " << counters.blocks << " audio blocks, " << counters.restores
              << " session restores, " << counters.saves << " session saves, " << counters.automation
              << " automation changes, " << editors << " editors, " << presetLoads << " preset loads, "
              << presetSaves << " preset saves\n";
}

TEST (ThreadStress, PresetLoadsNeverStartAnAttack)
{
    // Presets that store Continuous on and Attack Hold on, loaded again and again with Continuous
    // off while the audio thread plays with the transport running. A preset load keeps Continuous
    // and releases Attack Hold; the audio thread reads every value the parameters take, so it
    // must never see either of them switched on on the way.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("veln-load-attacks-" + juce::Uuid().toString());
    for (int d = 0; d < 2; ++d)
    {
        VelnProcessor scratch;
        setRaw (scratch, "continuous", 1.0f);
        setRaw (scratch, "trigger", 1.0f);
        setRaw (scratch, "mix", d == 0 ? 30.0f : 70.0f);
        const auto document = scratch.presetState.createXml();
        ASSERT_NE (document, nullptr);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (
            PresetFile::write (*document, folder.getChildFile (d == 0 ? "A.velnpreset" : "B.velnpreset")));
    }

    VelnProcessor p;
    setRaw (p, "continuous", 0.0f);
    p.prepareToPlay (48000.0, 64);
    PresetStore store (p.presetState, folder.getFullPathName());
    FakePlayHead head;
    head.info.setBpm (140.0);
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (0.0);
    p.setPlayHead (&head);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, attacks{0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            juce::Random random (1);
            int counted = p.getEngine().attackCounter;
            for (double beat = 0.0; !stop; beat += 64.0 / 48000.0 * 140.0 / 60.0)
            {
                head.info.setPpqPosition (beat);
                fillNoise (buffer, random);
                p.processBlock (buffer, midi);
                if (const int now = p.getEngine().attackCounter; now != counted)
                {
                    attacks += now - counted;
                    counted = now;
                }
                ++blocks;
            }
        });

    constexpr int loads = 2000;
    int loaded = 0;
    for (int i = 0; i < loads || blocks < 100; ++i)
        loaded += store.loadPreset (i % 2 == 0 ? "A" : "B") ? 1 : 0;

    stop = true;
    audio.join();
    p.setPlayHead (nullptr);
    folder.deleteRecursively();

    EXPECT_GE (loaded, loads);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (attacks.load(), 0) << "attacks started while presets loaded";
    EXPECT_EQ (raw (p, "continuous"), 0.0f);
    EXPECT_EQ (raw (p, "trigger"), 0.0f);
}
