/*
 * Keeps the user's window size as a percentage in a settings file, with isChoice applied in both
 * directions so that load returns and save writes only sizes on offer.
 */
#include "WindowSize.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <iterator>

namespace
{
const char* const sizeKey = "windowSize";

juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // written when asked, never later from a timer
    return options;
}
} // namespace

namespace WindowSize
{
bool isChoice (int percent)
{
    return std::find (std::begin (choices), std::end (choices), percent) != std::end (choices);
}

juce::File settingsFile (const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvane Audio")
        .getChildFile (productName)
        .getChildFile ("Window.settings");
}

int load (const juce::File& settings)
{
    if (!settings.existsAsFile())
        return standard;

    juce::PropertiesFile properties (settings, fileOptions());
    // A stored 110, or text that reads as 0, fails isChoice and gives 100, while 150 comes back as
    // it is.
    const auto percent = properties.getIntValue (sizeKey, standard);
    return isChoice (percent) ? percent : standard;
}

bool save (const juce::File& settings, int percent)
{
    // The size is tested before the folder is created, so a refused size leaves nothing behind on
    // disk.
    if (!isChoice (percent) || !settings.getParentDirectory().createDirectory())
        return false;

    juce::PropertiesFile properties (settings, fileOptions());
    properties.setValue (sizeKey, percent);
    return properties.save();
}
} // namespace WindowSize
