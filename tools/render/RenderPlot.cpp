/*
 * Composes the SVG picture of a finished render from its trace and its input and output audio. The
 * page is a stack of three full-width bands: a title line, the view from above and the timeline.
 * The levels for the timeline are measured here, then handed with the trace to the panel
 * functions, which draw into the same writer.
 */
#include "RenderPlot.h"

#include "PeakLevels.h"
#include "PlotPanels.h"
#include "PlotStyle.h"

#include <cmath>

namespace
{
// The three heights add up to the page height: 36 + 540 + 320 = 896.
constexpr double width = 960.0;
constexpr double titleHeight = 36.0;
constexpr double topViewHeight = 540.0;
constexpr double timelineHeight = 320.0;
constexpr double levelWindowSeconds = 0.01;

juce::String counted (size_t count, const char* one, const char* many)
{
    return juce::String (count) + " " + (count == 1 ? one : many);
}
} // namespace

juce::String makeRenderPlot (const RenderTrace& trace, const juce::AudioBuffer<float>& input,
                             const juce::AudioBuffer<float>& output, const juce::String& name)
{
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    // A negative attack count is raised to 0 first, as the cast to size_t would turn it into a
    // huge number.
    const auto title = "VELN Tesso" + dot + name + dot + counted (trace.passes.size(), "pass", "passes") +
                       ", " + counted ((size_t)std::max (trace.attacks, 0), "attack", "attacks") + dot +
                       SvgWriter::number (trace.bpm) + " bpm" + dot + SvgWriter::number (trace.sampleRate) +
                       " Hz";
    const double height = titleHeight + topViewHeight + timelineHeight;
    SvgWriter svg (width, height);

    // SVG paints in document order, so the background has to come first.
    svg.element ("rect", {{"width", SvgWriter::number (width)},
                          {"height", SvgWriter::number (height)},
                          {"fill", PlotStyle::background}});
    svg.text ("text",
              {{"x", "16"},
               {"y", "24"},
               {"fill", PlotStyle::text},
               {"font-family", PlotStyle::font},
               {"font-size", "14"}},
              title);

    drawTopView (svg, trace, {0.0, titleHeight, width, topViewHeight});

    LevelTrack levels;
    // 10 ms is 480 samples at 48 kHz; the minimum of 1 keeps the window from rounding to nothing
    // at tiny rates.
    levels.windowSamples = std::max (1, (int)std::lround (levelWindowSeconds * trace.sampleRate));
    // Both tracks use the output's length, so they share one time axis.
    levels.totalSamples = output.getNumSamples();
    levels.inputDb = peakLevelsDb (input, levels.totalSamples, levels.windowSamples);
    levels.outputDb = peakLevelsDb (output, levels.totalSamples, levels.windowSamples);
    drawTimeline (svg, trace, levels, {0.0, titleHeight + topViewHeight, width, timelineHeight});

    return svg.finish();
}
