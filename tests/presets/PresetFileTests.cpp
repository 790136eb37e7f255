#include "PresetFile.h"
#include "PresetStore.h"
#include "PresetTestFolder.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Two ways a document can pull in another file: a DOCTYPE naming an external subset, and a
// parameter entity in the internal subset. Both define &leak; only through the other file.
juce::String presetNaming (const juce::String& path, bool asParameterEntity)
{
    const auto doctype = asParameterEntity
                             ? "<!DOCTYPE VelnTesso [ <!ENTITY % ext SYSTEM \"" + path + "\"> %ext; ]>"
                             : "<!DOCTYPE VelnTesso SYSTEM \"" + path + "\">";

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
           "\n<VelnTesso stateVersion=\"1\" preset=\"&leak;\"><PARAM id=\"length\" "
           "value=\"&leak;\"/></VelnTesso>\n";
}
} // namespace

TEST (PresetFile, ExternalEntitiesAreNeverOpened)
{
    PresetTestFolder temp;
    const auto secret = temp.write ("secret.dtd", "<!ENTITY leak \"42\">");

    VelnProcessor processor;
    PresetStore store (processor.presetState, temp.root.getFullPathName());

    // Local files first: a reader that follows them fails there, before it gets to the devices,
    // which it would read until memory runs out.
    for (const auto& target : {secret.getFullPathName(), juce::String ("secret.dtd"),
                               juce::String ("/dev/zero"), juce::String ("/dev/urandom")})
    {
        if (target.startsWith ("/dev/") && (HasFailure() || !juce::File (target).exists()))
            continue;

        for (bool asParameterEntity : {false, true})
        {
            const auto what = target + (asParameterEntity ? " as parameter entity" : " as external subset");
            const auto file = temp.write ("Leaky.velnpreset", presetNaming (target, asParameterEntity));

            // A reader that followed the entity would hang on a device that never ends (ctest's
            // timeout reports it) or return its bytes. Our documents need no DOCTYPE: any is refused.
            EXPECT_EQ (PresetFile::read (file), nullptr) << what;
            EXPECT_FALSE (store.loadPreset ("Leaky")) << what;
            EXPECT_NE (processor.parameters.getRawParameterValue ("length")->load(), 42.0f) << what;
        }
    }
}

TEST (PresetFile, ReadsByteOrderMarkedText)
{
    PresetTestFolder temp;
    const auto file = temp.root.getChildFile ("Marked.velnpreset");

    juce::MemoryOutputStream utf16;
    utf16.writeByte ((char)0xff);
    utf16.writeByte ((char)0xfe);
    for (auto c : juce::String ("<VelnTesso preset=\"x\"/>"))
        utf16.writeShort ((short)c);
    ASSERT_TRUE (file.replaceWithData (utf16.getData(), utf16.getDataSize()));

    const auto document = PresetFile::read (file);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "VelnTesso");
    EXPECT_EQ (document->getStringAttribute ("preset"), "x");
}
