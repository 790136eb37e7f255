#pragma once

#include <juce_core/juce_core.h>

/** Draws the whole plug-in window into PNG files in the folder, at display scale 1 and 2:
    idle, with the pad held, during an attack with passes on the display, and with a knob's
    value pop-up open. Returns the number of pictures written, or -1 if one could not be. */
int snapshotFaceplate (const juce::File& folder);
