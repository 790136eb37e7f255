#pragma once

#include "RenderTrace.h"
#include "SvgWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The passes seen from above, fitted into `area`. */
void drawTopView (SvgWriter& svg, const RenderTrace& trace, juce::Rectangle<double> area);

/** Levels of one render, peak dBFS per window of `windowSamples`. */
struct LevelTrack
{
    std::vector<double> inputDb, outputDb;
    int windowSamples = 480;
    int64_t totalSamples = 0;
};

/** Input and output levels against time, with the attacks and passes marked, fitted into `area`. */
void drawTimeline (SvgWriter& svg, const RenderTrace& trace, const LevelTrack& levels,
                   juce::Rectangle<double> area);
