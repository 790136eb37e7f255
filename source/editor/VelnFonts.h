#pragma once

#include <juce_graphics/juce_graphics.h>

/** The three typefaces of the window, requested by name. Where the system lacks one, the
    class library's font fallback picks a substitute. */
juce::Font displayFont (float height);
juce::Font monoFont (float height);
juce::Font titleFont();

/** displayFont with letter spacing added, the way most captions are set. */
juce::Font spacedDisplayFont (float height, float extraKerning);
