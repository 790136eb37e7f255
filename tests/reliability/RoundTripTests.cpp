#include "PresetStore.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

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

namespace
{
/** Records the last value the host was told of, per parameter index. */
struct HostView : juce::AudioProcessorListener
{
    std::map<int, float> told;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        told[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

/** A normalised value within a step of `snapped` that the parameter reads as the same setting
    (a switch at 0.8 is on, a choice near its entry is that entry). */
float sameMeaning (const juce::RangedAudioParameter& parameter, float snapped, juce::Random& random)
{
    const auto& range = parameter.getNormalisableRange();
    const float step = range.interval > 0.0f ? range.interval / (range.end - range.start) : 0.01f;
    return juce::jlimit (0.0f, 1.0f, snapped + (random.nextFloat() - 0.5f) * 0.8f * step);
}
} // namespace

TEST (RoundTrip, ALoadHoldsExactlyTheStoredValuesAndTellsTheHost)
{
    // The saving instance and the loading one start from arbitrary host values (a switch at 0.62,
    // a choice between two entries); about a third of the loading instance's values already mean
    // what the document stores, but are not exactly it.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("veln-exact-load", "", false);
    juce::Random random (0xe7ac7);

    for (bool asPreset : {false, true})
        for (int round = 0; round < 60; ++round)
        {
            SCOPED_TRACE ((asPreset ? "preset, round " : "session, round ") + std::to_string (round));
            VelnProcessor saved, loaded;
            for (auto* parameter : saved.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            // What each parameter stores: its value snapped to its step, the switch "trigger" always off.
            std::vector<float> expected;
            for (auto* parameter : saved.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                expected.push_back (
                    ranged->paramID == "trigger"
                        ? 0.0f
                        : ranged->convertTo0to1 (ranged->convertFrom0to1 (ranged->getValue())));
            }

            const auto& parameters = loaded.getParameters();
            for (int i = 0; i < parameters.size(); ++i)
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
                ranged->setValueNotifyingHost (random.nextInt (3) == 0
                                                   ? sameMeaning (*ranged, expected[(size_t)i], random)
                                                   : random.nextFloat());
            }
            const auto continuousIndex = loaded.parameters.getParameter ("continuous")->getParameterIndex();
            const float continuousBefore = parameters[continuousIndex]->getValue();
            if (asPreset)
                expected[(size_t)continuousIndex] = continuousBefore; // a preset keeps Continuous

            std::vector<float> before;
            for (auto* parameter : parameters)
                before.push_back (parameter->getValue());

            HostView host;
            loaded.addListener (&host);
            if (asPreset)
            {
                PresetStore saveStore (saved.presetState, folder.getFullPathName());
                PresetStore loadStore (loaded.presetState, folder.getFullPathName());
                ASSERT_TRUE (saveStore.writePreset ("Exact"));
                ASSERT_TRUE (loadStore.loadPreset ("Exact"));
            }
            else
            {
                juce::MemoryBlock blob;
                saved.getStateInformation (blob);
                loaded.setStateInformation (blob.getData(), (int)blob.getSize());
            }
            loaded.removeListener (&host);

            for (int i = 0; i < parameters.size(); ++i)
            {
                const auto& id = dynamic_cast<juce::RangedAudioParameter*> (parameters[i])->paramID;
                EXPECT_EQ (parameters[i]->getValue(), expected[(size_t)i])
                    << id << " was " << before[(size_t)i];
                if (!juce::exactlyEqual (before[(size_t)i], expected[(size_t)i]))
                {
                    ASSERT_EQ (host.told.count (i), 1u) << id << ": the host was not told";
                    EXPECT_EQ (host.told[i], expected[(size_t)i]) << id;
                }
            }
        }

    folder.deleteRecursively();
}
