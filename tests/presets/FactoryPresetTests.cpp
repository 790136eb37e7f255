#include "FactoryPresets.h"
#include "PresetStore.h"
#include "PresetTestFolder.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>

using namespace testutil;

namespace
{
std::unique_ptr<juce::XmlElement> documentOf (const FactoryPresets::Preset& preset)
{
    if (!PresetState::isReadableText (preset.data, preset.size))
        return {};
    return PresetState::parseDocument (juce::String::fromUTF8 (preset.data, preset.size));
}

juce::String contentsOf (const FactoryPresets::Preset& preset)
{
    return juce::String::fromUTF8 (preset.data, preset.size);
}

/** Noise over a low sine: a moving part and a held part. */
void fillTestSignal (juce::AudioBuffer<float>& buffer, juce::Random& random, int64_t& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
    {
        const float low =
            0.3f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 80.0 * (double)phase / 48000.0);
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, low + 0.2f * (random.nextFloat() - 0.5f));
    }
}
} // namespace

TEST (FactoryPresets, EveryPresetIsLegalCompleteAndDistinct)
{
    const auto presets = FactoryPresets::all();
    ASSERT_GE (presets.size(), 20u);

    std::set<std::vector<float>> sounds;
    std::set<int> attacks, outputs, blends;
    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        EXPECT_EQ (PresetStore::legalName (preset.name), preset.name);

        const auto xml = documentOf (preset);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "VelnTesso");
        EXPECT_EQ (xml->getStringAttribute ("preset"), preset.name);

        // Each parameter once, in its range and on its step; the pad never held.
        VelnProcessor p;
        EXPECT_EQ (xml->getNumChildElements(), p.getParameters().size());
        for (auto* parameter : p.getParameters())
        {
            const auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto* child = xml->getChildByAttribute ("id", ranged.paramID);
            ASSERT_NE (child, nullptr) << ranged.paramID;
            const auto value = (float)child->getDoubleAttribute ("value", -1.0e9);
            const auto& range = ranged.getNormalisableRange();
            EXPECT_GE (value, range.start) << ranged.paramID;
            EXPECT_LE (value, range.end) << ranged.paramID;
            EXPECT_EQ (range.snapToLegalValue (value), value) << ranged.paramID;
        }
        EXPECT_EQ (xml->getChildByAttribute ("id", "trigger")->getDoubleAttribute ("value"), 0.0);

        ASSERT_TRUE (p.presetState.applyXml (*xml, true));
        auto values = normalisedValues (p);
        const auto continuous = (size_t)p.parameters.getParameter ("continuous")->getParameterIndex();
        values[continuous] = 0.0f; // a preset load keeps Continuous: it is no part of the sound
        EXPECT_TRUE (sounds.insert (values).second) << "the same settings as another preset";

        attacks.insert ((int)raw (p, "attack"));
        outputs.insert ((int)raw (p, "output"));
        blends.insert ((int)raw (p, "blend"));
    }

    // The bank shows every attack type, both outputs and all three blends.
    EXPECT_EQ (attacks, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ (outputs, (std::set<int>{0, 1}));
    EXPECT_EQ (blends, (std::set<int>{0, 1, 2}));
}

TEST (FactoryPresets, EachChangesTheSoundDuringAnAttackAndNothingOutsideIt)
{
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name.toStdString());
        VelnProcessor p;
        ASSERT_TRUE (p.presetState.applyXml (*documentOf (preset), true));
        setRaw (p, "continuous", 0.0f);
        FakePlayHead head;
        head.info.setBpm (120.0);
        head.info.setIsPlaying (true);
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 512);

        juce::Random random (11);
        int64_t phase = 0;
        bool changedBefore = false, changedAfter = false;
        for (int block = 0; block < 200; ++block)
        {
            head.info.setPpqPosition ((double)phase / 24000.0);
            juce::AudioBuffer<float> buffer (2, 512);
            fillTestSignal (buffer, random, phase);
            const juce::AudioBuffer<float> input (buffer);

            // A second of input first, then a note of the preset's own attack type held for a beat.
            juce::MidiBuffer midi;
            if (block == 94)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8)110), 100);
            if (block == 141)
                midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
            p.processBlock (buffer, midi);

            bool same = true;
            for (int ch = 0; ch < 2; ++ch)
                same = same && std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch),
                                            512 * sizeof (float)) == 0;
            (block < 94 ? changedBefore : changedAfter) |= !same;
        }
        p.setPlayHead (nullptr);
        EXPECT_FALSE (changedBefore) << "the sound changed before any attack";
        EXPECT_TRUE (changedAfter) << "an attack left the sound as it was";
    }
}

TEST (FactoryPresets, AreWrittenOnceAndNeverBroughtBackOrOverwritten)
{
    PresetTestFolder temp;
    const auto presets = FactoryPresets::all();
    const auto folder = temp.root.getChildFile ("Orvane Audio").getChildFile ("Presets");

    // The first time the folder is created, the whole bank goes in.
    ASSERT_EQ (FactoryPresets::installInto (folder), (int)presets.size());
    for (const auto& preset : presets)
        EXPECT_EQ (folder.getChildFile (preset.name + ".velnpreset").loadFileAsString(), contentsOf (preset));
    VelnProcessor p;
    juce::StringArray names;
    for (const auto& preset : presets)
        names.add (preset.name);
    EXPECT_EQ (PresetStore (p.presetState, folder.getFullPathName()).listNames(), names);

    // The user deletes one and changes another: nothing comes back, nothing is overwritten.
    const auto deleted = folder.getChildFile (presets[0].name + ".velnpreset");
    const auto changed = folder.getChildFile (presets[1].name + ".velnpreset");
    ASSERT_TRUE (deleted.deleteFile());
    ASSERT_TRUE (changed.replaceWithText ("mine"));
    EXPECT_EQ (FactoryPresets::installInto (folder), 0);
    EXPECT_FALSE (deleted.exists());
    EXPECT_EQ (changed.loadFileAsString(), "mine");

    // A folder that already holds a preset of the user's under a factory name keeps it.
    const auto other = temp.root.getChildFile ("Other");
    temp.write ("Other/" + presets[2].name + ".velnpreset", "the user's own");
    EXPECT_EQ (FactoryPresets::installInto (other), (int)presets.size() - 1);
    EXPECT_EQ (other.getChildFile (presets[2].name + ".velnpreset").loadFileAsString(), "the user's own");
}

TEST (FactoryPresets, OpeningTheWindowFillsTheUsersPresetFolder)
{
    VelnProcessor p;
    const auto folder = PresetStore (p.presetState).folder;
    {
        testutil::OpenEditor editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }
    ASSERT_TRUE (folder.isDirectory());
    juce::StringArray ledger;
    ledger.addLines (folder.getChildFile (FactoryPresets::ledgerName).loadFileAsString());
    for (const auto& preset : FactoryPresets::all())
        EXPECT_TRUE (ledger.contains (preset.name)) << preset.name;
}

TEST (FactoryPresets, PhrasePresetsStrikeOnlyOnThePhrasesLastBeat)
{
    // With Continuous on the effect slices all the time and Auto has nothing to add, so the
    // presets built around Auto store it off. Applied whole, their stored Continuous included,
    // each one plays by itself what its description promises. Counted by hand over 66 beats of
    // 4/4 (16.5 bars): a pass on every grid line of a phrase's last beat, and a Whirlwind
    // completes its turn of eight.
    struct Case
    {
        const char* name;
        int passes;
    };
    const Case cases[] = {
        {"Drums - Phrase End Whirl", 4 * 8}, // 1/16 every 4 bars: four turns of eight
        {"Riser - Last Beat Blade", 4 * 3},  // 1/8T every 4 bars: three triplet eighths per last beat
        {"Vox - Fly-By Throw", 2 * 1},       // 1/4 every 8 bars: one quarter per last beat
    };

    int phrasePresets = 0;
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name.toStdString());
        const auto xml = documentOf (preset);
        ASSERT_NE (xml, nullptr);
        if (xml->getChildByAttribute ("id", "auto")->getIntAttribute ("value") == 0)
            continue;
        ++phrasePresets;
        EXPECT_EQ (xml->getChildByAttribute ("id", "continuous")->getIntAttribute ("value"), 0);

        const auto* expected = std::find_if (std::begin (cases), std::end (cases),
                                             [&] (const Case& c) { return preset.name == c.name; });
        ASSERT_NE (expected, std::end (cases)) << "a phrase preset without a count";

        VelnProcessor p;
        ASSERT_TRUE (p.presetState.applyXml (*xml, false));
        FakePlayHead head;
        head.info.setBpm (120.0);
        head.info.setIsPlaying (true);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 512);

        const int64_t total = 66 * 24000;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int64_t done = 0; done < total; done += 512)
        {
            head.info.setPpqPosition ((double)done / 24000.0);
            buffer.clear();
            p.processBlock (buffer, midi);
        }
        p.setPlayHead (nullptr);
        EXPECT_EQ (p.getEngine().passSerial, expected->passes);
    }
    EXPECT_EQ (phrasePresets, (int)std::size (cases));
}
