#include "StateFileLoading.h"

#include <cstring>

namespace
{
constexpr juce::int64 maxStateFileBytes = 1 << 20;
} // namespace

juce::String loadState (VelnProcessor& processor, const juce::File& file)
{
    if (!file.existsAsFile())
        return "cannot read '" + file.getFullPathName() + "': no such file";
    if (file.getSize() > maxStateFileBytes)
        return "'" + file.getFullPathName() + "' is too large for a preset or state file";

    juce::MemoryBlock data;
    if (!file.loadFileAsData (data))
        return "cannot read '" + file.getFullPathName() + "'";

    if (data.getSize() >= 4 && std::memcmp (data.getData(), "VC2!", 4) == 0)
    {
        if (juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize()) == nullptr)
            return "'" + file.getFullPathName() + "' is a damaged session state";
        processor.setStateInformation (data.getData(), (int)data.getSize());
        return {};
    }

    // Parsed from text with no input source, so the file cannot pull in other files.
    auto xml = juce::parseXML (data.toString());
    if (xml == nullptr || !processor.presetState.applyXml (*xml, true))
        return "'" + file.getFullPathName() + "' is not a VELN Tesso preset or state file";
    return {};
}
