#include "PresetStore.h"
#include "ProcessorInvariants.h"
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace
{
juce::String documentWith (const juce::String& value)
{
    juce::String children;
    for (const char* id : {"attack", "hits", "length", "mix", "lowHold", "continuous"})
        children << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return "<VelnTesso stateVersion=\"1\" preset=\"Odd\">" + children + "</VelnTesso>";
}

/** Values a document may carry that are not ordinary numbers, and what each parameter then takes:
    its default (-1), or the range's end nearest the value. */
struct OddValue
{
    const char* text;
    float mixAfter, hitsAfter;
};

const OddValue oddValues[] = {
    {"nan", 100.0f, 3.0f}, {"-nan", 100.0f, 3.0f},  {"NaN", 100.0f, 3.0f},  {"inf", 100.0f, 8.0f},
    {"-inf", 0.0f, 2.0f},  {"1e400", 100.0f, 8.0f}, {"-1e400", 0.0f, 2.0f}, {"abc", 0.0f, 2.0f},
    {"", 0.0f, 2.0f},      {"1e-320", 0.0f, 2.0f},  {"  7", 7.0f, 7.0f},
};

void expectLoadedValues (VelnProcessor& p, const OddValue& odd)
{
    EXPECT_EQ (invariants::checkParameterValues (p), "");
    EXPECT_EQ (raw (p, "mix"), odd.mixAfter);
    EXPECT_EQ (raw (p, "hits"), odd.hitsAfter);

    // The loaded settings play, and play finite.
    p.prepareToPlay (48000.0, 128);
    setRaw (p, "trigger", 1.0f);
    juce::Random random (3);
    for (int b = 0; b < 100; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 128);
        fillNoise (buffer, random);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << b;
    }
}
} // namespace

TEST (BadState, ValuesThatAreNoNumbersLoadAsDefaultsFromASession)
{
    for (const auto& odd : oddValues)
    {
        SCOPED_TRACE (odd.text);
        VelnProcessor source, p;
        juce::MemoryBlock blob;
        source.copyXmlToBinary (*juce::parseXML (documentWith (odd.text)), blob);
        p.setStateInformation (blob.getData(), (int)blob.getSize());
        expectLoadedValues (p, odd);
    }
}

TEST (BadState, ValuesThatAreNoNumbersLoadAsDefaultsFromAPreset)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("veln-bad-preset", "", false);
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& odd : oddValues)
    {
        SCOPED_TRACE (odd.text);
        ASSERT_TRUE (folder.getChildFile ("Odd.velnpreset").replaceWithText (documentWith (odd.text)));
        VelnProcessor p;
        PresetStore store (p.presetState, folder.getFullPathName());
        ASSERT_TRUE (store.loadPreset ("Odd"));
        expectLoadedValues (p, odd);
    }

    folder.deleteRecursively();
}

TEST (BadState, AnAttributeWrittenTwiceCountsOnceAndSavesAsItLoaded)
{
    // Hand-edited files repeat attributes. Whatever loads must be what is saved afterwards.
    const juce::String document ("<VelnTesso stateVersion=\"1\" preset=\"First\" preset=\"Second\">"
                                 "<PARAM id=\"air\" value=\"60\" value=\"1\"/>"
                                 "<PARAM id=\"mix\" id=\"length\" value=\"50\"/></VelnTesso>");
    VelnProcessor source, p;
    juce::MemoryBlock blob;
    source.copyXmlToBinary (*juce::parseXML (document), blob);
    p.setStateInformation (blob.getData(), (int)blob.getSize());

    EXPECT_EQ (raw (p, "air"), 60.0f);
    EXPECT_EQ (raw (p, "mix"), 50.0f);
    EXPECT_EQ (raw (p, "length"), 80.0f); // not in the document: its default
    EXPECT_EQ (p.presetState.presetName, "First");

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    VelnProcessor restored;
    restored.setStateInformation (saved.getData(), (int)saved.getSize());
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_EQ (restored.getParameters()[i]->getValue(), p.getParameters()[i]->getValue())
            << p.getParameters()[i]->getName (32);
    EXPECT_EQ (restored.presetState.presetName, "First");
}

namespace
{
/** Loads a document's bytes as a session blob and as a preset file; returns whether each loaded. */
std::pair<bool, bool> loadAsSessionAndPreset (const std::string& bytes)
{
    VelnProcessor session;
    setRaw (session, "mix", 37.0f);
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)bytes.size());
    blob.append (&length, 4);
    blob.append (bytes.data(), bytes.size());
    blob.append ("", 1);
    session.setStateInformation (blob.getData(), (int)blob.getSize());
    const bool sessionLoaded = !juce::exactlyEqual (raw (session, "mix"), 37.0f);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("veln-bad-text", "", false);
    folder.createDirectory();
    folder.getChildFile ("Odd.velnpreset").replaceWithData (bytes.data(), bytes.size());
    VelnProcessor preset;
    PresetStore store (preset.presetState, folder.getFullPathName());
    const bool presetLoaded = store.loadPreset ("Odd");
    folder.deleteRecursively();

    return {sessionLoaded, presetLoaded};
}
} // namespace

TEST (BadState, TextTheParserCannotReadSafelyIsRefused)
{
    // The parser reads past the end of a multi-byte character cut short, and loops forever on a
    // processing instruction followed by text inside an element. Such documents load nothing.
    const std::string ordinary = "<VelnTesso><PARAM id=\"mix\" value=\"5\"/></VelnTesso>";
    const std::string refused[] = {
        ordinary + "\xf0",
        "<VelnTesso preset=\"\xc3\"><PARAM id=\"mix\" value=\"5\"/></VelnTesso>",
        "<VelnTesso preset=\"\xe9t\xe9\"><PARAM id=\"mix\" value=\"5\"/></VelnTesso>", // Latin-1
        "<VelnTesso><PARAM id=\"mix\" value=\"5\"/><?x?>text</VelnTesso>",
        "<VelnTesso><?xml version=\"1.0\"?>AM id=\"mix\" value=\"5\"/></VelnTesso>",
    };

    for (const auto& bytes : refused)
    {
        SCOPED_TRACE (bytes);
        const auto [session, preset] = loadAsSessionAndPreset (bytes);
        EXPECT_FALSE (session);
        EXPECT_FALSE (preset);
    }

    // What may stay: a declaration and instructions before the document, comments, UTF-8 text.
    const std::string accepted[] = {
        ordinary,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?style x?><!-- note -->" + ordinary,
        "<VelnTesso preset=\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac\"><!-- x --><PARAM id=\"mix\" "
        "value=\"5\"/></VelnTesso>",
    };
    for (const auto& bytes : accepted)
    {
        SCOPED_TRACE (bytes);
        const auto [session, preset] = loadAsSessionAndPreset (bytes);
        EXPECT_TRUE (session);
        EXPECT_TRUE (preset);
    }
}
