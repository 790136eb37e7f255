/*
 * Paints the small shapes that the editor's components share, using only the arguments and the
 * palette. Depth comes from stacking translucent layers, so the order of the fills matters. No
 * state is kept here, but the context's colour or gradient is left changed, so callers set their
 * own afterwards; drawLine instead uses whatever colour the caller has set.
 */
#include "Drawing.h"

#include "Palette.h"

using juce::uint8;

void drawLed (juce::Graphics& g, juce::Rectangle<float> r, bool lit)
{
    const auto c = r.getCentre();

    if (lit)
    {
        // The glow reaches well beyond r: a 10 × 10 light gets a radius of 18, which is 13 pixels
        // past each edge, so the caller's clip region must leave room for it.
        const auto glowRadius = 1.8f * juce::jmax (r.getWidth(), r.getHeight());
        g.setGradientFill (juce::ColourGradient (Palette::accent.withAlpha ((uint8)115), c,
                                                 Palette::accent.withAlpha ((uint8)0),
                                                 c.translated (glowRadius, 0.0f), true));
        g.fillEllipse (juce::Rectangle<float> (2.0f * glowRadius, 2.0f * glowRadius).withCentre (c));
    }

    g.setColour (lit ? Palette::accent : juce::Colour (0xff3e1d1c));
    // Half the shorter side as corner radius turns a square into a disc and an oblong into a pill.
    g.fillRoundedRectangle (r, juce::jmin (r.getWidth(), r.getHeight()) / 2.0f);

    if (lit)
    {
        // Taking 30% off each side leaves a highlight of 40% of the light's size: 4 pixels out of
        // 10.
        const auto dx = juce::jmin (0.3f * r.getWidth(), r.getWidth() / 2.0f);
        const auto dy = juce::jmin (0.3f * r.getHeight(), r.getHeight() / 2.0f);
        g.setColour (Palette::white.withAlpha ((uint8)140));
        g.fillRoundedRectangle (r.reduced (dx, dy), 1.0f);
    }
}

void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto diameter = 2.0f * radius;
    const juce::Rectangle<float> box (centre.x - radius, centre.y - radius, diameter, diameter);
    const auto pi = juce::MathConstants<float>::pi;

    // Brushed metal: the brightness follows the angle, with two bright and two dark lobes.
    for (int i = 0; i < 120; ++i)
    {
        const auto a = (float)i * pi / 60.0f;
        // The doubled angle gives two lobes per turn, and the cube narrows the bright ones. Shade
        // is 0 at 45 and 225 degrees and 1 at 135 and 315.
        const auto shade = std::pow (std::cos (2.0f * (a + pi / 4.0f)) * 0.5f + 0.5f, 3.0f);
        juce::Path wedge;
        // Wedges are 3 degrees apart but 4.5 wide; the overlap hides seams between them.
        wedge.addPieSegment (box, a - pi / 80.0f, a + pi / 80.0f, 0.0f);
        g.setColour (Palette::metal.interpolatedWith (juce::Colour (0xffe8eaee), 0.3f + 0.7f * shade));
        g.fillPath (wedge);
    }

    // Fine concentric turning marks, alternately dark and light.
    for (int k = 1;; ++k)
    {
        const auto rho = 1.5f * (float)k;
        // Rings stop at least a pixel short of the edge: a radius of 10 gets five, from 1.5 to
        // 7.5.
        if (!(rho < radius - 1.0f))
            break;
        g.setColour ((k % 2 == 1) ? Palette::black.withAlpha ((uint8)13)
                                  : Palette::white.withAlpha ((uint8)13));
        g.drawEllipse (juce::Rectangle<float> (2.0f * rho, 2.0f * rho).withCentre (centre), 0.75f);
    }

    g.setGradientFill (juce::ColourGradient (Palette::white.withAlpha ((uint8)26), centre.x, box.getY(),
                                             Palette::black.withAlpha ((uint8)41), centre.x, box.getBottom(),
                                             false));
    g.fillEllipse (box);

    g.setGradientFill (juce::ColourGradient (Palette::white.withAlpha ((uint8)178), box.getTopLeft(),
                                             Palette::black.withAlpha ((uint8)115), box.getBottomRight(),
                                             false));
    // Inset by half the stroke's width so the rim stays within the cap.
    g.drawEllipse (box.reduced (0.6f), 1.2f);
}

void drawLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness)
{
    // Stroked as a path to get rounded ends, which close the joints when a trail is drawn segment
    // by segment.
    juce::Path line;
    line.startNewSubPath (from);
    line.lineTo (to);
    g.strokePath (
        line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawEngravedRule (juce::Graphics& g, float x1, float x2, float y)
{
    // A dark line directly above a light one reads as a groove lit from above. The rule takes up
    // two pixels, from y to y + 2.
    g.setColour (Palette::black.withAlpha ((uint8)140));
    g.fillRect (x1, y, x2 - x1, 1.0f);
    g.setColour (Palette::white.withAlpha ((uint8)15));
    g.fillRect (x1, y + 1.0f, x2 - x1, 1.0f);
}

void drawFocusMark (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    // The wide faint stroke is a halo beneath the sharp one; it reaches 1.5 pixels outside the
    // area.
    g.setColour (Palette::accent.withAlpha ((uint8)56));
    g.drawRoundedRectangle (area, corner, 3.0f);
    g.setColour (Palette::accent.withAlpha ((uint8)204));
    g.drawRoundedRectangle (area, corner, 1.0f);
}
