/*
 * Draws one render's levels against time as SVG. drawTimeline divides the given area into bands,
 * finds the top of the level scale and stores both in a TimelineLayout. The helpers place
 * everything tied to time or level through that layout, so attacks, ticks, curves and pass marks
 * line up. Sample positions become seconds through the trace's sample rate before they are mapped.
 * The order of the helper calls is the paint order, because SVG paints later elements over earlier
 * ones.
 */
#include "PlotPanels.h"
#include "PlotStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::String number (double value)
{
    return SvgWriter::number (value);
}

// The left margin has to hold the dB labels, which end 6 pixels before the plot and grow leftwards
// from there.
constexpr double leftMargin = 64.0, rightMargin = 30.0;
constexpr double beatRow = 14.0;   // beat labels
constexpr double laneHeight = 5.0; // one lane per engine voice
constexpr int lanes = 8;
// The scale spans 60 dB down from its top, wherever that top lies, and quieter levels are drawn on
// the bottom edge.
constexpr double dbRange = 60.0;

/** The first step of a 1-2-5 series that leaves at least `minimum` pixels between ticks. */
double niceStep (double pixelsPerUnit, double minimum)
{
    // Tries 0.001, 0.002, 0.005, 0.01 and so on. With 100 pixels per second and a minimum of 56, a
    // step of 0.5 gives 50 pixels and is refused, so the result is 1 second.
    for (double decade = 0.001; decade < 1e9; decade *= 10.0)
        for (const double m : {1.0, 2.0, 5.0})
            if (decade * m * pixelsPerUnit >= minimum)
                return decade * m;
    // Reached when no step is wide enough, for example at zero pixels per unit, so a caller still
    // gets a positive step.
    return 1e9;
}

/** A power of two of beats, so ticks stay on beats, half beats or bars of 4/4. */
double beatStep (double pixelsPerBeat, double minimum)
{
    // With 50 pixels per beat and a minimum of 32, 0.25 and 0.5 beats give 12.5 and 25 pixels, so
    // the step becomes 1 beat. The 1e9 bound ends the loop when a beat has no width at all.
    double step = 0.25;
    while (step * pixelsPerBeat < minimum && step < 1e9)
        step *= 2.0;
    return step;
}

// Pixel edges of the bands, with the two mappings from seconds and dB to pixels. It has no
// defaults, so every field must be set before x() or y() is used.
struct TimelineLayout
{
    double left, right, beatsY, lanesTop, lanesBottom, levelsTop, levelsBottom, axisY, legendY;
    double seconds;
    double dbTop;

    double x (double secondsAt) const
    {
        // Times outside the render are held at the left or right edge, so a pass that outlasts the
        // render ends at the border. It divides by seconds, which must be above zero.
        return left + (right - left) * std::clamp (secondsAt / seconds, 0.0, 1.0);
    }

    double y (double db) const
    {
        // Digital silence is minus infinity in dB and has no position of its own, so a level that
        // is not finite is drawn at the bottom of the scale.
        const double clamped = std::clamp (std::isfinite (db) ? db : dbTop - dbRange, dbTop - dbRange, dbTop);
        // Pixels grow downwards, so the loudest level has the smallest y. With dbTop at 0, a level
        // of -15 dB lies a quarter of the way down.
        return levelsTop + (dbTop - clamped) / dbRange * (levelsBottom - levelsTop);
    }
};

void drawAttacks (SvgWriter& svg, const TimelineLayout& t, const RenderTrace& trace)
{
    svg.open ("g", {{"fill", PlotStyle::accent}, {"fill-opacity", "0.16"}});
    for (const auto& span : trace.attackSpans)
    {
        const double x0 = t.x ((double)span.begin / trace.sampleRate);
        const double x1 = t.x ((double)span.end / trace.sampleRate);
        // A span narrower than a pixel is widened to one, or a short attack in a long render would
        // vanish. The rectangle covers the voice lanes as well as the levels, so an attack can be
        // matched to its passes by eye.
        svg.element ("rect", {{"class", "attack"},
                              {"x", number (x0)},
                              {"y", number (t.lanesTop)},
                              {"width", number (std::max (x1 - x0, 1.0))},
                              {"height", number (t.levelsBottom - t.lanesTop)}});
    }
    svg.close();
}

void drawTimeAxes (SvgWriter& svg, const TimelineLayout& t, const RenderTrace& trace)
{
    const double pixelsPerSecond = (t.right - t.left) / t.seconds;

    svg.open ("g", {{"font-family", PlotStyle::font}, {"font-size", "10"}, {"fill", PlotStyle::muted}});

    // dB grid and labels, on multiples of 12 dB so that 0 dBFS always has its line.
    for (double db = std::floor (t.dbTop / 12.0) * 12.0; db >= t.dbTop - dbRange - 1e-9; db -= 12.0)
    {
        // With dbTop at 6 the lines run from 0 down to -48, as the scale ends at -54. With dbTop
        // at 0 the line at -60 falls on the bottom edge, and the small tolerance in the loop keeps
        // rounding from dropping it.
        svg.element ("line", {{"x1", number (t.left)},
                              {"y1", number (t.y (db))},
                              {"x2", number (t.right)},
                              {"y2", number (t.y (db))},
                              {"stroke", PlotStyle::rim},
                              {"stroke-opacity", "0.5"}});
        svg.text ("text",
                  {{"x", number (t.left - 6.0)}, {"y", number (t.y (db) + 3.5)}, {"text-anchor", "end"}},
                  number (db));
    }
    svg.text ("text",
              {{"x", number (t.left - 6.0)}, {"y", number (t.levelsTop - 6.0)}, {"text-anchor", "end"}},
              "dBFS");

    // Seconds below.
    const double step = niceStep (pixelsPerSecond, 56.0);
    for (int64_t k = 0; (double)k * step <= t.seconds + 1e-9; ++k)
    {
        // The tick is k times the step rather than a running sum, so rounding errors do not add up
        // over a long render.
        const double x = t.x ((double)k * step);
        svg.element ("line", {{"x1", number (x)},
                              {"y1", number (t.levelsBottom)},
                              {"x2", number (x)},
                              {"y2", number (t.levelsBottom + 4.0)},
                              {"stroke", PlotStyle::rim}});
        svg.text ("text", {{"x", number (x)}, {"y", number (t.axisY)}, {"text-anchor", "middle"}},
                  number ((double)k * step));
    }
    svg.text ("text", {{"x", number (t.right)}, {"y", number (t.axisY + 14.0)}, {"text-anchor", "end"}},
              "seconds");

    // Beats of the engine's clock above, with a faint line down through the levels.
    const double secondsPerBeat = 60.0 / trace.bpm;
    // At 120 bpm and 100 pixels per second a beat is 50 pixels wide, which gives a tick on each
    // beat. At half that scale the ticks are two beats apart.
    const double beats = beatStep (pixelsPerSecond * secondsPerBeat, 32.0);
    const double lastBeat = trace.firstBeat + t.seconds / secondsPerBeat;
    for (double b = std::ceil (trace.firstBeat / beats - 1e-9) * beats; b <= lastBeat + 1e-9; b += beats)
    {
        // Ticks sit on multiples of the step in the engine's beat count, not at the start of the
        // render. If the render starts at beat 3.3 with a step of 1, the first tick is beat 4,
        // drawn 0.7 beats in.
        const double x = t.x ((b - trace.firstBeat) * secondsPerBeat);
        svg.element ("line", {{"x1", number (x)},
                              {"y1", number (t.lanesTop)},
                              {"x2", number (x)},
                              {"y2", number (t.levelsBottom)},
                              {"stroke", PlotStyle::rim},
                              {"stroke-opacity", "0.35"},
                              {"stroke-dasharray", "2 3"}});
        svg.text ("text", {{"x", number (x)}, {"y", number (t.beatsY)}, {"text-anchor", "middle"}},
                  number (b));
    }
    svg.text ("text", {{"x", number (t.left - 6.0)}, {"y", number (t.beatsY)}, {"text-anchor", "end"}},
              "beats");
    svg.close();
}

juce::String levelLine (const TimelineLayout& t, const std::vector<double>& db, double secondsPerWindow)
{
    juce::String d;
    for (size_t i = 0; i < db.size(); ++i)
    {
        // Each window's level is drawn at its middle.
        const double x = t.x (((double)i + 0.5) * secondsPerWindow);
        d << (i == 0 ? "M " : " L ") << number (x) << " " << number (t.y (db[i]));
    }
    return d;
}

void drawLevels (SvgWriter& svg, const TimelineLayout& t, const LevelTrack& levels, double sampleRate)
{
    const double secondsPerWindow = levels.windowSamples / sampleRate;

    // An empty track must be skipped: the outline below needs a first point to start from and a
    // last one to drop down from.
    if (!levels.inputDb.empty())
    {
        // The input as a filled area, the output as a line over it.
        const auto line = levelLine (t, levels.inputDb, secondsPerWindow);
        // The curve is closed into an area by dropping from its last point to the bottom edge,
        // running back below the first point and closing there. The size less 0.5 is the middle of
        // the last window, the same x that levelLine ends on.
        const auto area = line + " L " + number (t.x ((levels.inputDb.size() - 0.5) * secondsPerWindow)) +
                          " " + number (t.levelsBottom) + " L " + number (t.x (0.5 * secondsPerWindow)) +
                          " " + number (t.levelsBottom) + " Z";
        svg.element ("path", {{"class", "level-input"},
                              {"d", area},
                              {"fill", PlotStyle::muted},
                              {"fill-opacity", "0.35"},
                              {"stroke", "none"}});
    }

    if (!levels.outputDb.empty())
        svg.element ("path", {{"class", "level-output"},
                              {"d", levelLine (t, levels.outputDb, secondsPerWindow)},
                              {"fill", "none"},
                              {"stroke", PlotStyle::text},
                              {"stroke-width", "1"},
                              {"stroke-linejoin", "round"}});
}

void drawPassMarks (SvgWriter& svg, const TimelineLayout& t, const RenderTrace& trace)
{
    for (size_t i = 0; i < trace.passes.size(); ++i)
    {
        const auto& pass = trace.passes[i];
        // The colour follows the position in the trace, not the serial, which is what makes it
        // match the top view.
        const auto* colour = PlotStyle::passColour (i);
        const double x0 = t.x ((double)pass.start / trace.sampleRate);
        const double x1 = t.x ((double)(pass.start + pass.path.total) / trace.sampleRate);
        const double xc = t.x ((double)pass.closest / trace.sampleRate);
        // Slot 0 is centred 2.5 pixels below the top of the lanes and slot 7 at 37.5. Slots
        // outside that range share the nearest lane instead of being drawn over other bands.
        const double lane = t.lanesTop + (std::clamp (pass.voiceSlot, 0, lanes - 1) + 0.5) * laneHeight;

        // The stroke colour is set on the group and inherited by both lines, so the two marks of a
        // pass cannot differ.
        svg.open ("g", {{"data-serial", juce::String (pass.serial)}, {"stroke", colour}});
        svg.element ("line", {{"class", "pass-life"},
                              {"x1", number (x0)},
                              {"y1", number (lane)},
                              {"x2", number (std::max (x1, x0 + 1.0))},
                              {"y2", number (lane)},
                              {"stroke-width", "3"}});
        svg.element ("line", {{"class", "pass-tick"},
                              {"x1", number (xc)},
                              {"y1", number (t.lanesTop)},
                              {"x2", number (xc)},
                              {"y2", number (t.levelsBottom)},
                              {"stroke-width", "1"},
                              {"stroke-opacity", "0.6"}});
        svg.close();
    }
}

void drawLegend (SvgWriter& svg, const TimelineLayout& t)
{
    svg.open ("g", {{"font-family", PlotStyle::font}, {"font-size", "10"}, {"fill", PlotStyle::text}});
    // The entries sit at fixed offsets, because text is not measured here. A longer label needs a
    // larger advance after it, or it runs into the next swatch.
    double x = t.left;
    const double y = t.legendY;

    svg.element ("rect", {{"x", number (x)},
                          {"y", number (y - 8.0)},
                          {"width", "14"},
                          {"height", "8"},
                          {"fill", PlotStyle::muted},
                          {"fill-opacity", "0.35"}});
    svg.text ("text", {{"x", number (x + 20.0)}, {"y", number (y)}}, "input peak");
    x += 110.0;
    svg.element ("line", {{"x1", number (x)},
                          {"y1", number (y - 4.0)},
                          {"x2", number (x + 14.0)},
                          {"y2", number (y - 4.0)},
                          {"stroke", PlotStyle::text}});
    svg.text ("text", {{"x", number (x + 20.0)}, {"y", number (y)}}, "output peak");
    x += 116.0;
    svg.element ("rect", {{"x", number (x)},
                          {"y", number (y - 8.0)},
                          {"width", "14"},
                          {"height", "8"},
                          {"fill", PlotStyle::accent},
                          {"fill-opacity", "0.3"}});
    svg.text ("text", {{"x", number (x + 20.0)}, {"y", number (y)}}, "attack");
    x += 80.0;
    svg.text ("text", {{"x", number (x)}, {"y", number (y)}},
              "passes: one lane per voice, a line at the closest point");
    svg.close();
}
} // namespace

void drawTimeline (SvgWriter& svg, const RenderTrace& trace, const LevelTrack& levels,
                   juce::Rectangle<double> area)
{
    // The bands are stacked from the top down to levelsTop and from the bottom up to levelsBottom,
    // and the levels get what is left. The fixed parts take 66 pixels above and 58 below, so an
    // area 300 high leaves 176 for the curves.
    TimelineLayout t;
    t.left = area.getX() + leftMargin;
    t.right = area.getRight() - rightMargin;
    t.beatsY = area.getY() + beatRow;
    t.lanesTop = t.beatsY + 6.0;
    t.lanesBottom = t.lanesTop + lanes * laneHeight;
    t.levelsTop = t.lanesBottom + 6.0;
    t.legendY = area.getBottom() - 12.0;
    t.axisY = t.legendY - 30.0;
    t.levelsBottom = t.axisY - 16.0;
    // An empty render counts as one millisecond, because both the time mapping and the tick
    // spacing divide by this value.
    t.seconds = std::max ((double)levels.totalSamples / trace.sampleRate, 1e-3);

    // Both tracks share one scale, so the input and output curves can be compared directly. The
    // start value survives only if there are no levels or all of them are silence.
    double loudest = -std::numeric_limits<double>::infinity();
    for (const auto* track : {&levels.inputDb, &levels.outputDb})
        for (const auto db : *track)
            loudest = std::max (loudest, db);
    // The top is rounded up to a multiple of 6 dB: a peak of 2.5 gives 6, and one of -3 gives 0.
    // It never goes below 0, so a quiet render looks quiet instead of being stretched to fill the
    // plot.
    t.dbTop = std::isfinite (loudest) ? std::clamp (std::ceil (loudest / 6.0) * 6.0, 0.0, 60.0) : 0.0;

    svg.open ("g", {{"class", "timeline"}});
    svg.element ("rect", {{"x", number (t.left)},
                          {"y", number (t.lanesTop)},
                          {"width", number (t.right - t.left)},
                          {"height", number (t.levelsBottom - t.lanesTop)},
                          {"fill", PlotStyle::screen},
                          {"stroke", PlotStyle::rim}});
    drawAttacks (svg, t, trace);
    drawTimeAxes (svg, t, trace);
    drawLevels (svg, t, levels, trace.sampleRate);
    drawPassMarks (svg, t, trace);
    drawLegend (svg, t);
    svg.close();
}
