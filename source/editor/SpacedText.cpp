#include "CachedLayer.h"
#include "Drawing.h"
#include "VelnFonts.h"

#include <cmath>
#include <vector>

namespace
{
/** Below this height on the screen (in device pixels) the stand-in display face's per-cent
    sign, two thin rings in a narrow box, blurs into a smudge; from about 14 pixels up it reads. */
constexpr float smallestLegibleSignHeight = 12.0f;

/** Where a figure's ink lies, relative to its origin on the baseline. */
juce::Rectangle<float> figureInk (const juce::Font& font)
{
    juce::GlyphArrangement figure;
    figure.addLineOfText (font, "0", 0.0f, 0.0f);
    juce::Path outline;
    figure.createPath (outline);
    return outline.getBounds();
}

/** Draws a per-cent sign in place of the face's own: two square dots and a bar apart from them,
    as tall as a figure (`figure`, relative to the baseline) and five sevenths as wide, centred
    on `centreX`. The dots sit on whole device pixels, and the baseline is placed as the
    renderer places a glyph's (on the device pixel row above a fractional one), so the sign
    stands level with the figures beside it. The current colour and transform apply. */
void drawPercentSign (juce::Graphics& g, float centreX, float baselineY, juce::Rectangle<float> figure,
                      float scale)
{
    const auto baseline = std::floor (baselineY * scale);
    const auto top = baseline + std::round (figure.getY() * scale);
    const auto bottom = baseline + std::round (figure.getBottom() * scale);
    const auto height = bottom - top;
    const auto width = std::round (height * 5.0f / 7.0f);
    const auto left = std::round (centreX * scale - width / 2.0f);
    const auto unit = juce::jmax (1.0f, height / 7.0f);
    const auto dot = juce::jmax (1.0f, std::round (height * 2.0f / 7.0f));

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.fillRect (left, top, dot, dot);
    g.fillRect (left + width - dot, bottom - dot, dot, dot);
    // Clear of both dots, the way a 5 × 7 pixel sign has it: from the second row at the right
    // to the second last at the left.
    g.drawLine (left + width - unit / 2.0f, top + 1.5f * unit, left + unit / 2.0f, bottom - 1.5f * unit,
                unit);
}
} // namespace

void drawSpacedText (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                     juce::Justification justification, juce::Colour colour, float height)
{
    g.setColour (colour);
    const auto font = spacedDisplayFont (height, 0.14f);
    const auto scale = physicalScaleOf (g);

    // Laid out as drawText lays it out, so every other character stays where it was.
    juce::GlyphArrangement glyphs;
    std::vector<juce::Point<float>> smallSigns; // the centre of each sign's box, on its baseline
    juce::Rectangle<float> figure;
    if (text.containsChar ('%') && displayFontIsStandIn())
    {
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), false);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), 0.0f, 0.0f, area.getWidth(), area.getHeight(),
                              justification);
        figure = figureInk (font);
        for (int i = glyphs.getNumGlyphs(); --i >= 0;)
        {
            const auto& sign = glyphs.getGlyph (i);
            if (sign.getCharacter() != '%' || figure.getHeight() * scale >= smallestLegibleSignHeight)
                continue;

            smallSigns.push_back (
                {area.getX() + (sign.getLeft() + sign.getRight()) / 2.0f, area.getY() + sign.getBaselineY()});
            glyphs.removeRangeOfGlyphs (i, 1);
        }
    }

    if (smallSigns.empty())
    {
        g.setFont (font);
        g.drawText (text, area, justification, false);
        return;
    }

    glyphs.draw (g, juce::AffineTransform::translation (area.getX(), area.getY()));
    for (auto sign : smallSigns)
        drawPercentSign (g, sign.x, sign.y, figure, scale);
}
