#include "StateFileLoading.h"

#include "PresetFile.h"

#include <cstring>

juce::String loadState (VelnProcessor& processor, const juce::File& file)
{
    const auto name = "'" + file.getFullPathName() + "'";
    if (!file.existsAsFile())
        return "cannot read " + name + ": no such file";

    // Read as the plug-in reads a preset: at most one byte over the limit, whatever size the file
    // claims, then through the same checks as every preset and session state.
    juce::MemoryBlock data;
    if (!PresetFile::readBytes (file, data))
        return "cannot read " + name;
    if ((juce::int64)data.getSize() > PresetFile::maxBytes)
        return name + " is too large for a preset or state file";

    const bool isSession = data.getSize() >= 4 && std::memcmp (data.getData(), "VC2!", 4) == 0;
    juce::String whyNot;
    const auto xml = isSession ? PresetState::parseSessionBlob (data.getData(), (int)data.getSize(), &whyNot)
                               : PresetFile::parse (data, &whyNot);
    if (xml == nullptr)
        return name + (isSession ? " is a damaged session state: it " : " is not a VELN Tesso preset: it ") +
               whyNot;

    // A session restores Continuous as saved; a preset keeps it, as a preset load does.
    if (!processor.presetState.applyXml (*xml, !isSession))
        return name + " is not a VELN Tesso preset or state file";
    return {};
}
