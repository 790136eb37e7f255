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
/** Whether a document's bytes loaded through each of the paths by which text from outside
    reaches the processor. */
struct Loaded
{
    bool session, preset, standalone;
};

juce::MemoryBlock blobHolding (const std::string& bytes)
{
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32)bytes.size());
    blob.append (&length, 4);
    blob.append (bytes.data(), bytes.size());
    blob.append ("", 1);
    return blob;
}

/** Restores a blob into a fresh processor with Mix at 37; true when the document loaded. */
bool restores (const juce::MemoryBlock& blob)
{
    VelnProcessor p;
    setRaw (p, "mix", 37.0f);
    p.setStateInformation (blob.getData(), (int)blob.getSize());
    return !juce::exactlyEqual (raw (p, "mix"), 37.0f);
}

/** The standalone keeps the session in its settings file, as base64 text under "filterState",
    and hands it to setStateInformation when it starts: the blob goes through the file first. */
bool restoresAsStandaloneState (const juce::MemoryBlock& blob, const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    const auto settingsFile = folder.getChildFile ("VELN Tesso.settings");
    {
        juce::PropertiesFile settings (settingsFile, options);
        settings.setValue ("filterState", blob.toBase64Encoding());
        if (!settings.save())
            return false;
    }

    juce::PropertiesFile settings (settingsFile, options);
    juce::MemoryBlock stored;
    if (!stored.fromBase64Encoding (settings.getValue ("filterState")) || stored != blob)
        return false;
    return restores (stored);
}

/** Loads a document's bytes as a session blob, as a preset file and as the standalone's stored
    session. */
Loaded loadEveryWay (const std::string& bytes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("veln-bad-text-" + juce::Uuid().toString());
    folder.createDirectory();

    const auto blob = blobHolding (bytes);
    Loaded loaded{restores (blob), false, restoresAsStandaloneState (blob, folder)};

    folder.getChildFile ("Odd.velnpreset").replaceWithData (bytes.data(), bytes.size());
    VelnProcessor preset;
    setRaw (preset, "mix", 37.0f);
    PresetStore store (preset.presetState, folder.getFullPathName());
    loaded.preset = store.loadPreset ("Odd");
    folder.deleteRecursively();
    return loaded;
}

const std::string mixParam = "<PARAM id=\"mix\" value=\"5\"/>";
const std::string ordinary = "<VelnTesso>" + mixParam + "</VelnTesso>";

std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

/** Our document with elements nested `levels` deep inside its root (the root is level 1). */
std::string nested (int levels)
{
    return "<VelnTesso>" + mixParam + repeated ("<a>", levels - 1) + repeated ("</a>", levels - 1) +
           "</VelnTesso>";
}

std::string rootWithAttributes (int count)
{
    std::string attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + std::to_string (i) + "=\"1\"";
    return "<VelnTesso" + attributes + ">" + mixParam + "</VelnTesso>";
}
} // namespace

TEST (BadState, TextTheParserCannotReadSafelyIsRefusedOnEveryPath)
{
    // The class library's parser reads past the end of a multi-byte character cut short, loops
    // forever on a processing instruction followed by text inside an element, recurses once per
    // level of nesting, and expands whatever entities a DOCTYPE declares. Such documents load
    // nothing, however they arrive; the walk that refuses them is linear and never recurses.
    const std::string bigEntity = "<!DOCTYPE VelnTesso [<!ENTITY e \"" + std::string (50000, 'a') + "\">]>";
    const struct
    {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"character cut short", ordinary + "\xf0"},
        {"lone lead byte", "<VelnTesso preset=\"\xc3\">" + mixParam + "</VelnTesso>"},
        {"Latin-1", "<VelnTesso preset=\"\xe9t\xe9\">" + mixParam + "</VelnTesso>"},
        {"instruction inside the element", "<VelnTesso>" + mixParam + "<?x?>text</VelnTesso>"},
        {"declaration inside the element",
         "<VelnTesso><?xml version=\"1.0\"?>AM id=\"mix\" value=\"5\"/></VelnTesso>"},
        {"30,000 levels deep", nested (30000)},
        {"one level too deep", nested (17)},
        {"deep behind a reference that runs past its quote", "<VelnTesso p=\"&x\";\">" + mixParam +
                                                                 repeated ("<a>", 30000) + "\">" +
                                                                 repeated ("</a>", 30000) + "</VelnTesso>"},
        {"entity used 15,000 times",
         bigEntity + "<VelnTesso preset=\"" + repeated ("&e;", 15000) + "\">" + mixParam + "</VelnTesso>"},
        {"entity that names itself",
         "<!DOCTYPE VelnTesso [<!ENTITY e \"&e;\">]><VelnTesso preset=\"&e;\">" + mixParam + "</VelnTesso>"},
        {"DOCTYPE without entities", "<!DOCTYPE VelnTesso>" + ordinary},
        {"DOCTYPE after a comment", "<?xml version=\"1.0\"?><!-- c --><!DOCTYPE VelnTesso []>" + ordinary},
        {"one attribute too many", rootWithAttributes (65)},
        {"over a megabyte",
         "<VelnTesso><!--" + std::string (1024 * 1024, ' ') + "-->" + mixParam + "</VelnTesso>"},
    };

    for (const auto& [what, bytes] : refused)
    {
        SCOPED_TRACE (what);
        const auto loaded = loadEveryWay (bytes);
        EXPECT_FALSE (loaded.session);
        EXPECT_FALSE (loaded.preset);
        EXPECT_FALSE (loaded.standalone);
    }

    // What may stay: a declaration and instructions before the document, comments, CDATA,
    // references, UTF-8 text, foreign elements as deep as allowed, attributes up to the limit.
    const std::string accepted[] = {
        ordinary,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?style x?><!-- note -->" + ordinary,
        "<VelnTesso preset=\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac\"><!-- x --><PARAM id=\"mix\" "
        "value=\"5\"/></VelnTesso>",
        "<VelnTesso preset=\"&amp;&lt;&#233;&#xE9;&unknown;\">text<![CDATA[<a><a>]]>" + mixParam +
            "</VelnTesso>trailing <junk",
        nested (16),
        rootWithAttributes (64),
    };
    for (const auto& bytes : accepted)
    {
        SCOPED_TRACE (bytes.substr (0, 120));
        const auto loaded = loadEveryWay (bytes);
        EXPECT_TRUE (loaded.session);
        EXPECT_TRUE (loaded.preset);
        EXPECT_TRUE (loaded.standalone);
    }
}
