/*
 * Collects the presets compiled into the binary and puts the ones a folder has not had yet on
 * disk. installInto() walks the sorted list from all(), skips the names its ledger holds and hands
 * the remaining files to writeWhole(). The ledger is read once before the loop and saved once
 * after it. Without VELN_HAS_BINARY_DATA the list is empty, so a run creates the folder and writes
 * no preset.
 */
#include "FactoryPresets.h"

#include <algorithm>

#if VELN_HAS_BINARY_DATA
#include "BinaryData.h"
#endif

namespace
{
const juce::String presetExtension (".velnpreset");

bool writeWhole (const juce::File& target, const void* data, size_t size)
{
    // Beside the target under another extension, so a write cut short never shows up as a preset.
    juce::TemporaryFile swap (
        target, target.getSiblingFile (target.getFileNameWithoutExtension() + "_installing.tmp"));
    {
        juce::FileOutputStream out (swap.getFile(), 0);
        if (!out.openedOk() || !out.write (data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The inner block has closed the stream by now, so the size on disk is final and the file can
    // be moved over the target.
    return swap.getFile().getSize() == (juce::int64)size && swap.overwriteTargetFileWithTemporary();
}
} // namespace

std::vector<FactoryPresets::Preset> FactoryPresets::all()
{
    std::vector<Preset> presets;
#if VELN_HAS_BINARY_DATA
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file (BinaryData::originalFilenames[i]);
        if (!file.endsWith (presetExtension))
            continue;

        int size = 0;
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        // "Warm.velnpreset" is listed as "Warm". The data pointer refers to the compiled-in bytes,
        // so a Preset owns nothing and must not free it.
        presets.push_back ({file.dropLastCharacters (presetExtension.length()), data, size});
    }
#endif
    // Natural order compares numbers by value: "Pad 2" comes before "Pad 10".
    std::sort (presets.begin(), presets.end(),
               [] (const Preset& a, const Preset& b) { return a.name.compareNatural (b.name) < 0; });
    return presets;
}

int FactoryPresets::installInto (const juce::File& folder)
{
    if (!folder.createDirectory())
        return 0;

    const auto ledger = folder.getChildFile (ledgerName);
    juce::StringArray written;
    written.addLines (ledger.loadFileAsString());
    written.removeEmptyStrings();

    int count = 0;
    bool ledgerChanged = false;
    for (const auto& preset : all())
    {
        if (written.contains (preset.name))
            continue;

        // A file of the same name is the user's, whatever it holds: it stays as it is.
        const auto target = folder.getChildFile (preset.name + presetExtension);
        if (!target.exists())
        {
            if (!writeWhole (target, preset.data, (size_t)preset.size))
                continue; // tried again next time
            ++count;
        }

        // A name whose file was already there is recorded too, though not counted, so deleting
        // that file later does not bring the factory version in.
        written.add (preset.name);
        ledgerChanged = true;
    }

    if (ledgerChanged)
        ledger.replaceWithText (written.joinIntoString ("\n") + "\n");
    return count;
}
