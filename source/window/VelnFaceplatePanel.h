#pragma once

#include "VelnFaceplateSpec.h"

#include <juce_graphics/juce_graphics.h>

/** The faint noise laid over the panel so it reads as a textured surface rather than a flat
    fill. The pattern is the same every time: a fixed-seed generator fills it row by row. */
juce::Image makePanelGrain (int width, int height);

/** Draws everything on the window that never moves: the panel with its shadow, grain and rim,
    the title and brand, the engraved rules, the group captions, the MIDI hint and the divider
    in front of the mix knob. outputWidth is the width of the output group, which places the
    captions of the shared row. */
void drawFaceplatePanel (juce::Graphics&, const VelnFaceplateSpec&, int width, int height, int outputWidth);
