/*
 * Draws the passes from above as SVG, around a listener's head at the centre, with a table of them
 * at the side. Each pass is first sampled into positions in metres and levels, and the farthest
 * sample of all passes then fixes one scale, so sampling has to finish before drawing starts. The
 * grid comes next, then the passes, the head over them and the table. Colours follow a pass's
 * index in the trace, which ties a path to its table row and to its marks in the timeline.
 */
#include "PassGeometry.h"
#include "Pi.h"
#include "PlotPanels.h"
#include "PlotStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
using Point = juce::Point<double>;
juce::String number (double value)
{
    return SvgWriter::number (value);
}

constexpr int segmentsPerPass = 48;
// With more passes than this the serials would crowd the paths, so they are left off and only the
// table shows them.
constexpr size_t mostLabelledPasses = 16;

/** One point of a pass: where it is (metres) and how loud it sounds there (0..1). */
struct PathSample
{
    Point position;
    double level = 0.0;
};

/** The pass at evenly spread samples of its life, its closest point included, by the same
    geometry the engine renders it with. */
std::vector<PathSample> samplePass (const TracedPass& pass)
{
    const auto& path = pass.path;
    // The last valid sample index of the pass. A pass of length zero still gives index 0, so the
    // result holds at least one sample, which drawPass relies on.
    const int64_t last = std::max<int64_t> (0, path.total - 1);

    std::vector<int64_t> indices;
    // Both ends are included, so 48 segments give 49 indices. For a pass of 481 samples they are
    // 0, 10, 20 and so on up to 480.
    for (int j = 0; j <= segmentsPerPass; ++j)
        indices.push_back ((int64_t)std::llround ((double)last * j / segmentsPerPass));
    // The closest point seldom falls on the even grid, and without it the loudest part of the fade
    // could be missed. It is clamped because it may lie outside the samples of the pass.
    indices.push_back (std::clamp<int64_t> (path.approach, 0, last));
    // The closest point was appended last and has to be moved into time order, or the path would
    // double back. Sorting also brings equal indices together, which std::unique needs; a pass
    // shorter than the grid produces many of them.
    std::sort (indices.begin(), indices.end());
    indices.erase (std::unique (indices.begin(), indices.end()), indices.end());

    std::vector<PathSample> samples;
    for (const auto d : indices)
    {
        const auto point = passPointAt (path, d);
        // The same level the window's display shows: nearness times the pass's envelope.
        samples.push_back ({{point.x, point.y}, point.proximity * passEnvelope (path, d)});
    }
    return samples;
}

/** The smallest comfortable half-width, in metres, that shows everything up to `metres`. */
double fittedExtent (double metres)
{
    // A reach of 2.1 m gives 3 m, and with no passes at all the view is 0.5 m. Above 50 m the
    // result is the next multiple of 50, so 120 gives 150.
    for (const double extent : {0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 15.0, 20.0, 30.0, 50.0})
        if (metres <= extent)
            return extent;
    return std::ceil (metres / 50.0) * 50.0;
}

double ringStep (double extent)
{
    // Takes the finest step that leaves at most six rings: an extent of 3 m gives 0.5 m. Past 60 m
    // the fallback steps in tens, so 100 m gives rings every 20 m.
    for (const double step : {0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0})
        if (extent / step <= 6.0)
            return step;
    return std::ceil (extent / 60.0) * 10.0;
}

juce::String metresText (double metres)
{
    return metres < 1.0 ? number (metres * 100.0) + " cm" : number (metres) + " m";
}

/** Screen mapping: x to the listener's right, front (positive y) up. */
struct TopViewScale
{
    // The listener's position in pixels, which is the origin of the metre coordinates.
    Point centre;
    double pixelsPerMetre;

    Point toScreen (Point metres) const
    {
        // SVG's y grows downwards, so the metre y is subtracted. With the centre at 200, 200 and
        // 100 pixels per metre, a point 1 m right and 0.5 m ahead lands at 300, 150.
        return {centre.x + metres.x * pixelsPerMetre, centre.y - metres.y * pixelsPerMetre};
    }
};

void drawGrid (SvgWriter& svg, const TopViewScale& scale, double extent, double side)
{
    const auto c = scale.centre;
    const double half = side / 2.0;

    svg.element ("rect", {{"x", number (c.x - half)},
                          {"y", number (c.y - half)},
                          {"width", number (side)},
                          {"height", number (side)},
                          {"fill", PlotStyle::screen},
                          {"stroke", PlotStyle::rim}});

    svg.open ("g", {{"stroke", PlotStyle::rim}, {"stroke-width", "1"}, {"fill", "none"}});
    svg.element ("line", {{"x1", number (c.x - half)},
                          {"y1", number (c.y)},
                          {"x2", number (c.x + half)},
                          {"y2", number (c.y)},
                          {"stroke-opacity", "0.5"}});
    svg.element ("line", {{"x1", number (c.x)},
                          {"y1", number (c.y - half)},
                          {"x2", number (c.x)},
                          {"y2", number (c.y + half)},
                          {"stroke-opacity", "0.5"}});

    // The same step drives the rings, their labels and the caption. Both loops allow a little over
    // the extent, because adding up steps such as 0.1 can overshoot and would lose the outermost
    // ring.
    const double step = ringStep (extent);
    for (double r = step; r <= extent * 1.0001; r += step)
        svg.element ("circle", {{"cx", number (c.x)},
                                {"cy", number (c.y)},
                                {"r", number (r * scale.pixelsPerMetre)},
                                {"stroke-dasharray", "1.5 3"}});
    svg.close();

    svg.open ("g", {{"fill", PlotStyle::muted}, {"font-family", PlotStyle::font}, {"font-size", "10"}});
    for (double r = step; r <= extent * 1.0001; r += step)
    {
        // 0.7071 is the sine and cosine of 45 degrees, so each label sits on its own ring along
        // the front right diagonal, clear of the two axes.
        const auto at = scale.toScreen ({r * 0.7071, r * 0.7071});
        svg.text ("text", {{"x", number (at.x + 3.0)}, {"y", number (at.y - 3.0)}}, metresText (r));
    }
    svg.text ("text", {{"x", number (c.x)}, {"y", number (c.y - half - 6.0)}, {"text-anchor", "middle"}},
              "FRONT");
    svg.text ("text", {{"x", number (c.x - half - 8.0)}, {"y", number (c.y + 4.0)}, {"text-anchor", "end"}},
              "L");
    svg.text ("text", {{"x", number (c.x + half + 8.0)}, {"y", number (c.y + 4.0)}}, "R");
    svg.text ("text", {{"x", number (c.x - half)}, {"y", number (c.y + half + 16.0)}},
              juce::String::fromUTF8 ("top view, \xc2\xb1") + number (extent) + " m, rings every " +
                  metresText (step));
    svg.close();
}

void drawHead (SvgWriter& svg, const TopViewScale& scale)
{
    // True to scale, but never smaller than a readable mark.
    const double r = std::max (headRadius * scale.pixelsPerMetre, 6.0);
    const auto c = scale.centre;
    // The nose is a triangle pointing to the front. Its base corners lie just inside the circle,
    // so no gap shows between the two, and its tip stands out by 0.4 of the radius.
    const auto nose = "M " + number (c.x - 0.3 * r) + " " + number (c.y - 0.95 * r) + " L " + number (c.x) +
                      " " + number (c.y - 1.4 * r) + " L " + number (c.x + 0.3 * r) + " " +
                      number (c.y - 0.95 * r) + " Z";

    svg.open ("g", {{"class", "head"}, {"stroke", PlotStyle::text}, {"stroke-width", "1.5"}});
    svg.element (
        "circle",
        {{"cx", number (c.x)}, {"cy", number (c.y)}, {"r", number (r)}, {"fill", PlotStyle::screen}});
    svg.element ("path", {{"d", nose}, {"fill", PlotStyle::text}, {"stroke-linejoin", "round"}});
    svg.close();
}

void drawPass (SvgWriter& svg, const TopViewScale& scale, const TracedPass& pass,
               const std::vector<PathSample>& samples, const char* colour, bool labelled)
{
    std::vector<Point> points;
    // Holds the distance in pixels travelled up to each point. It starts with the 0 of the first
    // point, so along[i] belongs to points[i] and samples[i].
    std::vector<double> along{0.0};
    for (const auto& s : samples)
    {
        points.push_back (scale.toScreen (s.position));
        if (points.size() > 1)
            along.push_back (along.back() + points.back().getDistanceFrom (points[points.size() - 2]));
    }

    // A pass flies straight, so a gradient from its first point to its last fades it exactly
    // where its level falls.
    const auto id = "pass-fade-" + juce::String (pass.serial);
    const double length = along.back();
    // A pass that hardly moves on screen has no direction for a gradient and no length to divide
    // by, so it keeps the plain colour.
    juce::String stroke = colour;
    if (length > 0.01)
    {
        svg.open ("defs", {});
        // The gradient is given in the same pixel coordinates as the path. One relative to the
        // path's bounding box would fail for an exactly horizontal or vertical pass, whose box has
        // no area. The id is built from the serial, so serials must differ within a document.
        svg.open ("linearGradient", {{"id", id},
                                     {"gradientUnits", "userSpaceOnUse"},
                                     {"x1", number (points.front().x)},
                                     {"y1", number (points.front().y)},
                                     {"x2", number (points.back().x)},
                                     {"y2", number (points.back().y)}});
        // The stops follow distance, not time, to match the drawn line. Opacity runs from 0.12 to
        // 1, so a silent stretch stays faintly visible; a level of 0.5 gives 0.56.
        for (size_t i = 0; i < samples.size(); ++i)
            svg.element ("stop",
                         {{"offset", juce::String (along[i] / length, 4)},
                          {"stop-color", colour},
                          {"stop-opacity", number (0.12 + 0.88 * std::clamp (samples[i].level, 0.0, 1.0))}});
        svg.close();
        svg.close();
        stroke = "url(#" + id + ")";
    }

    juce::String d;
    for (size_t i = 0; i < points.size(); ++i)
        d << (i == 0 ? "M " : " L ") << number (points[i].x) << " " << number (points[i].y);

    svg.element ("path", {{"class", "pass"},
                          {"data-serial", juce::String (pass.serial)},
                          {"d", d},
                          {"fill", "none"},
                          {"stroke", stroke},
                          {"stroke-width", "2.5"},
                          {"stroke-linecap", "round"}});

    const auto start = points.front();
    svg.element ("circle", {{"class", "pass-start"},
                            {"cx", number (start.x)},
                            {"cy", number (start.y)},
                            {"r", "2.5"},
                            {"fill", "none"},
                            {"stroke", colour},
                            {"stroke-opacity", "0.6"}});

    const auto& params = pass.params;
    // The angle is measured from the front, positive to the right, hence sine for x and cosine for
    // y. A distance of 2 m at 90 degrees is the point 2, 0.
    const Point closestMetres{params.distance * std::sin (params.angle),
                              params.distance * std::cos (params.angle)};
    const auto closest = scale.toScreen (closestMetres);
    svg.element ("circle", {{"class", "closest"},
                            {"data-serial", juce::String (pass.serial)},
                            {"cx", number (closest.x)},
                            {"cy", number (closest.y)},
                            {"r", "3.5"},
                            {"fill", colour}});

    // The factor lengthens the vector from the head by 12 pixels at any scale. At 1 m and 100
    // pixels per metre it is 1.12, which puts the label 112 pixels out.
    if (labelled)
    {
        // Outward from the head, so the label does not sit on the path.
        const auto out =
            scale.toScreen (closestMetres * (1.0 + 12.0 / (params.distance * scale.pixelsPerMetre)));
        svg.text ("text",
                  {{"x", number (out.x)},
                   {"y", number (out.y + 3.5)},
                   {"fill", colour},
                   {"text-anchor", "middle"},
                   {"font-family", PlotStyle::font},
                   {"font-size", "10"}},
                  juce::String (pass.serial));
    }
}

juce::String angleText (double radians)
{
    // The remainder brings the angle into -180 to 180 degrees, so 270 is shown as -90. Positive
    // angles get a plus sign to set right apart from left.
    const int degrees = juce::roundToInt (std::remainder (radians * 180.0 / maths::pi, 360.0));
    return (degrees > 0 ? "+" : "") + juce::String (degrees) + juce::String::fromUTF8 ("\xc2\xb0");
}

/** One row of the pass table: its columns right-aligned at these offsets. */
void legendRow (SvgWriter& svg, double x, double y, const char* fill, const juce::StringArray& cells)
{
    // These are the right ends of the columns, counted from the left edge of the table. Cells past
    // the fourth are not drawn, so a new column needs an entry here and a higher bound in the
    // loop.
    static constexpr double columnEnds[] = {34.0, 104.0, 150.0, 212.0};
    for (int i = 0; i < cells.size() && i < 4; ++i)
        svg.text (
            "text",
            {{"x", number (x + columnEnds[i])}, {"y", number (y)}, {"fill", fill}, {"text-anchor", "end"}},
            cells[i]);
}

void drawLegend (SvgWriter& svg, const RenderTrace& trace, Point topLeft, double bottom)
{
    svg.open ("g", {{"class", "pass-table"}, {"font-family", PlotStyle::font}, {"font-size", "10"}});
    legendRow (svg, topLeft.x, topLeft.y, PlotStyle::muted, {"pass", "closest", "angle", "distance"});

    double y = topLeft.y + 16.0;
    // Counts the rows drawn. A row is added only while 16 pixels remain below it, which keeps room
    // for the closing line: with the first row at 40 and the bottom at 100, rows fall at 40, 54,
    // 68 and 82, and the line at 96.
    size_t shown = 0;
    for (size_t i = 0; i < trace.passes.size() && y <= bottom - 16.0; ++i, ++shown, y += 14.0)
    {
        const auto& pass = trace.passes[i];
        svg.element ("rect", {{"x", number (topLeft.x)},
                              {"y", number (y - 8.0)},
                              {"width", "8"},
                              {"height", "8"},
                              {"fill", PlotStyle::passColour (i)}});
        legendRow (svg, topLeft.x, y, PlotStyle::text,
                   {juce::String (pass.serial),
                    juce::String ((double)pass.closest / trace.sampleRate, 3) + " s",
                    angleText (pass.params.angle), metresText (pass.params.distance)});
    }

    if (shown < trace.passes.size())
        svg.text ("text", {{"x", number (topLeft.x)}, {"y", number (y)}, {"fill", PlotStyle::muted}},
                  "and " + juce::String (trace.passes.size() - shown) + " more");
    svg.close();
}
} // namespace

void drawTopView (SvgWriter& svg, const RenderTrace& trace, juce::Rectangle<double> area)
{
    // Kept in the order of the trace, because the drawing loop pairs sampled[i] with passes[i].
    std::vector<std::vector<PathSample>> sampled;
    double reach = 0.0;
    for (const auto& pass : trace.passes)
    {
        sampled.push_back (samplePass (pass));
        for (const auto& s : sampled.back())
            reach = std::max ({reach, std::abs (s.position.x), std::abs (s.position.y)});
    }

    // The 5 percent keeps the farthest point off the frame: a reach of 2 m becomes 2.1 and selects
    // the 3 m view.
    const double extent = fittedExtent (reach * 1.05);
    // The square leaves 40 pixels of height for the heading and caption, and at least 45 percent
    // of the width for the side labels and the table. An area of 900 by 500 gives a side of 460.
    const double side = std::min (area.getHeight() - 40.0, area.getWidth() * 0.55);
    const TopViewScale scale{{area.getX() + 40.0 + side / 2.0, area.getY() + 14.0 + side / 2.0},
                             side / 2.0 / extent};

    svg.open ("g", {{"class", "top-view"}});
    drawGrid (svg, scale, extent, side);

    const bool labelled = trace.passes.size() <= mostLabelledPasses;
    for (size_t i = 0; i < trace.passes.size(); ++i)
        drawPass (svg, scale, trace.passes[i], sampled[i], PlotStyle::passColour (i), labelled);

    drawHead (svg, scale);
    drawLegend (svg, trace, {scale.centre.x + side / 2.0 + 40.0, area.getY() + 24.0},
                area.getBottom() - 20.0);
    svg.close();
}
