#include "PresetStore.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testutil;

namespace
{
constexpr int rounds = 200;

/** Every parameter at a random legal value: a value of its range, snapped to its step (a switch
    at 0 or 1, a choice at one of its entries). */
void randomise (VelnProcessor& p, juce::Random& random)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (random.nextFloat())));
    }
}

/** The first parameter whose normalised value differs in its bits, or an empty string. */
std::string firstDifference (VelnProcessor& expected, VelnProcessor& actual)
{
    const auto& a = expected.getParameters();
    const auto& b = actual.getParameters();
    for (int i = 0; i < a.size(); ++i)
    {
        const float x = a[i]->getValue(), y = b[i]->getValue();
        if (std::memcmp (&x, &y, sizeof (float)) != 0)
            return (dynamic_cast<juce::RangedAudioParameter*> (a[i])->paramID + ": " + juce::String (x, 9) +
                    " became " + juce::String (y, 9))
                .toStdString();
    }
    return {};
}

juce::String randomName (juce::Random& random)
{
    const juce::String letters (juce::CharPointer_UTF8 ("abcXYZ 019-_.()&'\xc3\xa9\xe2\x82\xac"));
    juce::String name ("P");
    for (int i = 1 + random.nextInt (20); i > 0; --i)
        name += letters[random.nextInt (letters.length())];
    return name;
}
} // namespace

TEST (RoundTrip, EverySettingSurvivesASessionBitForBit)
{
    juce::Random random (0x5e55);
    for (int round = 0; round < rounds; ++round)
    {
        VelnProcessor saved, restored;
        randomise (saved, random);
        randomise (restored, random);
        saved.presetState.presetName = randomName (random);

        juce::MemoryBlock blob;
        saved.getStateInformation (blob);
        restored.setStateInformation (blob.getData(), (int)blob.getSize());

        // A restored session never starts with the pad held.
        setRaw (saved, "trigger", 0.0f);
        ASSERT_EQ (firstDifference (saved, restored), "") << "round " << round;
        ASSERT_EQ (restored.presetState.presetName, saved.presetState.presetName) << "round " << round;

        // Saving the restored session again gives the same blob: nothing drifts over repeated saves.
        juce::MemoryBlock again;
        restored.getStateInformation (again);
        juce::MemoryBlock first;
        saved.getStateInformation (first);
        ASSERT_EQ (again, first) << "round " << round;
    }
}

TEST (RoundTrip, EverySettingSurvivesAPresetExceptAttackHoldAndContinuous)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("veln-round-trip", "", false);
    juce::Random random (0x9e5e7);

    for (int round = 0; round < rounds; ++round)
    {
        VelnProcessor saved, loaded;
        randomise (saved, random);
        randomise (loaded, random);
        const float continuousBefore = loaded.parameters.getParameter ("continuous")->getValue();

        PresetStore saveStore (saved.presetState, folder.getFullPathName());
        PresetStore loadStore (loaded.presetState, folder.getFullPathName());
        const auto name = randomName (random);
        ASSERT_TRUE (saveStore.writePreset (name)) << name;
        ASSERT_TRUE (loadStore.loadPreset (name)) << name;

        // Attack Hold is always released; Continuous stays as the loading instance had it.
        setRaw (saved, "trigger", 0.0f);
        saved.parameters.getParameter ("continuous")->setValueNotifyingHost (continuousBefore);
        ASSERT_EQ (firstDifference (saved, loaded), "") << "round " << round;
        EXPECT_EQ (loaded.presetState.presetName, PresetStore::legalName (name));
        EXPECT_FALSE (loadStore.isModified());
    }

    folder.deleteRecursively();
}
