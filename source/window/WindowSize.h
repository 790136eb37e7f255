#pragma once

#include <juce_core/juce_core.h>

/** The window sizes a user can choose, as percentages of the designed 900 × 490, and where the
    choice is kept: a small settings file of the user's, in the application-data folder, that
    every new window of the plug-in and of the standalone opens with. The size is the user's,
    not the session's: it is in neither the session state nor preset files. */
namespace WindowSize
{
inline constexpr int choices[] = {75, 100, 125, 150, 175, 200};
inline constexpr int standard = 100;

/** Whether `percent` is one of the sizes on offer. */
bool isChoice (int percent);

/** <user application data>/Orvane Audio/<product name>/Window.settings */
juce::File settingsFile (const juce::String& productName);

/** The size kept in the file; the standard size when there is none or it is not on offer. */
int load (const juce::File& settings);

/** Keeps a size in the file, creating its folder; false if it could not be written. */
bool save (const juce::File& settings, int percent);
} // namespace WindowSize
