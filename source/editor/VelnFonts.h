#pragma once

#include <juce_graphics/juce_graphics.h>

/** The three typefaces of the window. Each is asked for by name where the system has it
    ("Bahnschrift", "Consolas", "Segoe UI"); elsewhere an embedded open-licence stand-in of
    the same character takes its place, so the window looks the same on every system. */
juce::Font displayFont (float height);
juce::Font monoFont (float height);
juce::Font titleFont();

/** displayFont with letter spacing added, the way most captions are set. */
juce::Font spacedDisplayFont (float height, float extraKerning);

/** Whether the display font is the embedded stand-in rather than the designed face. */
bool displayFontIsStandIn();

/** The family names the window's fonts are requested with. */
struct WindowTypefaces
{
    juce::String display, mono, title;

    /** The faces the window is designed with. */
    static WindowTypefaces designed();

    /** Each designed face that is among the installed families, else its stand-in. */
    static WindowTypefaces choose (const juce::StringArray& installedFamilies,
                                   const WindowTypefaces& standIns);

    /** The faces in use on this system: chosen once, embedding the stand-ins as needed. */
    static WindowTypefaces inUse();
};
