/*
 * Paints the window's buttons, text fields, menus, knobs and tooltips, and measures menu rows and
 * tooltips before they are painted. The measuring and painting methods share fonts and margins, so
 * a change to one side needs the same change on the other. Most painting is done afresh on each
 * call, with sizes held at zero or above for tiny components. The knob is the exception: its
 * unchanging body comes from a cached image, while the arc and pointer are drawn live around and
 * over it.
 */
#include "VelnLookAndFeel.h"

#include "Drawing.h"
#include "Palette.h"
#include "VelnFonts.h"

using juce::uint8;

VelnLookAndFeel::~VelnLookAndFeel()
{
    knobBody.drop();
}

//==============================================================================
void VelnLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    // The face is 3 px smaller than the button each way, leaving room for the edge, the shadow and
    // the pressed offset. A 60 x 24 button gets a 57 x 21 face, spanning y 1.5 to 22.5 at rest and
    // 2.5 to 23.5 when pressed.
    const auto w = juce::jmax (0.0f, (float)button.getWidth() - 3.0f);
    const auto h = juce::jmax (0.0f, (float)button.getHeight() - 3.0f);
    const auto top = down ? 2.5f : 1.5f;

    // The shadow stays at y = 3 while the face moves, so pressing cuts the visible strip below the
    // face from 1.5 px to 0.5 px and the button seems to sink.
    g.setColour (Palette::black.withAlpha ((uint8)128));
    g.fillRoundedRectangle (1.5f, 3.0f, w, h, 4.0f);

    const auto faceTop = highlighted ? Palette::raised.brighter (0.1f) : Palette::raised;
    g.setGradientFill (
        juce::ColourGradient (faceTop, 0.0f, top, juce::Colour (0xff26282d), 0.0f, top + h, false));
    g.fillRoundedRectangle (1.5f, top, w, h, 4.0f);

    g.setColour (Palette::white.withAlpha ((uint8)18));
    // The highlight stops 4 px short of the face at both ends, the corner radius, so it never runs
    // into the rounded corners.
    g.fillRect (5.5f, top + 1.0f, w - 8.0f, 1.0f);

    g.setColour (Palette::black.withAlpha ((uint8)166));
    g.drawRoundedRectangle (1.5f, top, w, h, 4.0f, 1.0f);

    // Centred on the face, and placed from its top so that the light sinks with it when pressed.
    drawLed (g, {w / 2.0f + 1.5f - 8.0f, top + 4.2f, 16.0f, 2.6f}, button.getToggleState());
}

void VelnLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                      bool down)
{
    g.setFont (spacedDisplayFont (11.5f, 0.08f));

    if (button.getToggleState())
        g.setColour (Palette::label);
    else
        g.setColour (Palette::label.withAlpha (highlighted ? 0.9f : 0.7f));

    // The caption sits low, under the state light, and sinks by a pixel while pressed.
    const juce::Rectangle<int> area (2, 7 + (down ? 1 : 0), juce::jmax (0, button.getWidth() - 4),
                                     juce::jmax (0, button.getHeight() - 7));
    g.drawText (button.getButtonText(), area, juce::Justification::centred, false);
}

//==============================================================================
void VelnLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xff0c0d0f));
    g.fillRoundedRectangle (0.0f, 0.0f, (float)width, (float)height, 3.0f);
    g.setColour (Palette::well);
    // Covers all but a 2 px border of the darker fill, which remains as a sunken edge.
    g.fillRoundedRectangle (2.0f, 2.0f, (float)width - 4.0f, (float)height - 4.0f, 2.0f);
}

void VelnLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                             juce::TextEditor& editor)
{
    g.setColour (editor.hasKeyboardFocus (true) ? Palette::accent.withAlpha ((uint8)204) : Palette::rim);
    // Inset by half a pixel so the 1 px stroke falls wholly inside the bounds instead of being
    // clipped in half.
    g.drawRoundedRectangle (0.5f, 0.5f, (float)width - 1.0f, (float)height - 1.0f, 3.0f, 1.0f);
}

//==============================================================================
void VelnLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (Palette::well);
    g.setColour (Palette::rim);
    g.drawRect (juce::Rectangle<int> (0, 0, width, height), 1);
}

void VelnLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                         bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                         bool, const juce::String& text, const juce::String&,
                                         const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        // In the 9 px row that getIdealPopupMenuItemSize asks for, the line lands at y + 4, with
        // four pixels free on either side.
        const auto lineWidth = juce::jmax (0, area.getWidth() - 20);
        g.setColour (Palette::rim.withAlpha ((uint8)153));
        g.fillRect (area.getX() + area.getWidth() / 2 - lineWidth / 2, area.getY() + area.getHeight() / 2,
                    lineWidth, 1);
        return;
    }

    // A disabled item gets no band, so hovering over it does not suggest it can be chosen.
    if (isHighlighted && isActive)
    {
        const juce::Rectangle<int> band (area.getX() + 3, area.getY() + 1,
                                         juce::jmax (0, area.getWidth() - 6),
                                         juce::jmax (0, area.getHeight() - 2));
        g.setColour (Palette::accent.withAlpha ((uint8)46));
        g.fillRect (band);
        g.setColour (Palette::accent.withAlpha ((uint8)178));
        g.fillRect (band.withWidth (juce::jmin (2, band.getWidth())));
    }

    if (isTicked)
        drawLed (g,
                 {(float)area.getX() + 11.0f, (float)area.getY() + (float)area.getHeight() / 2.0f - 3.0f,
                  6.0f, 6.0f},
                 true);

    if (isActive)
        g.setColour ((isHighlighted || isTicked) ? Palette::text : Palette::text.withAlpha ((uint8)204));
    else
        g.setColour (Palette::rim);

    g.setFont (getPopupMenuFont());
    // The text starts at 26 px, clear of the tick light at 11 to 17 px, and keeps 10 px free on
    // the right. That takes 36 px of the 46 px added to the text width in
    // getIdealPopupMenuItemSize; shrinking that allowance below 36 would cut captions off with an
    // ellipsis.
    const juce::Rectangle<int> textArea (area.getX() + 26, area.getY(),
                                         juce::jmax (0, juce::jmax (0, area.getWidth() - 26) - 10),
                                         area.getHeight());
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

void VelnLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    const auto trimmed = area.toFloat().withTrimmedLeft (juce::jmin (12.0f, (float)area.getWidth()));
    drawSpacedText (g, trimmed, sectionName, juce::Justification::centredLeft, Palette::muted, 10.5f);
}

juce::Font VelnLookAndFeel::getPopupMenuFont()
{
    return displayFont (14.0f);
}

void VelnLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                 int& idealWidth, int& idealHeight)
{
    idealHeight = isSeparator ? 9 : 24;
    idealWidth = juce::roundToInt (juce::GlyphArrangement::getStringWidth (getPopupMenuFont(), text)) + 46;
}

int VelnLookAndFeel::getPopupMenuBorderSize()
{
    return 4;
}

//==============================================================================
void VelnLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float position, float startAngle, float endAngle, juce::Slider&)
{
    // The radii step inwards from the arc to the body to the cap. A 64 x 64 knob gives r = 30,
    // arcRadius = 27.5, bodyRadius = 21 and capRadius = 16.38. renderKnobBody repeats these
    // formulas, so both must change together or the pointer no longer fits the cached body.
    const juce::Point<float> c ((float)x + (float)width / 2.0f, (float)y + (float)height / 2.0f);
    const auto r = (float)juce::jmin (width, height) / 2.0f - 2.0f;
    const auto arcRadius = r - 2.5f;
    const auto bodyRadius = r - 9.0f;
    const auto capRadius = 0.78f * bodyRadius;
    const auto angle = startAngle + position * (endAngle - startAngle);
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;

    juce::Path track;
    track.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (juce::Colour (0xff121316));
    g.strokePath (track, juce::PathStrokeType (3.5f, curved, rounded));

    juce::Path value;
    value.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
    g.setColour (Palette::accent.withAlpha ((uint8)56));
    g.strokePath (value, juce::PathStrokeType (7.5f, curved, rounded));
    g.setColour (Palette::accent);
    g.strokePath (value, juce::PathStrokeType (3.0f, curved, rounded));

    // The cached body depends on size and display scale alone, not on the value, so turning a knob
    // reuses the image. Painting knobs of different sizes in turn renders it again at each change
    // of size.
    const auto scale = physicalScaleOf (g);
    if (!knobBody.isValidFor (width, height, scale))
        renderKnobBody (x, y, width, height, scale);
    knobBody.drawAt (g, (float)x, (float)y);

    // Angles run clockwise from twelve o'clock and y grows downwards: angle 0 gives (0, -1),
    // straight up, and a quarter turn gives (1, 0), to the right.
    const juce::Point<float> direction (std::sin (angle), -std::cos (angle));
    auto at = [c, direction] (float radius) { return c + direction * radius; };

    // The pale line goes first and one pixel lower, so the dark pointer drawn over it leaves just
    // a light edge, as if engraved.
    g.setColour (Palette::white.withAlpha ((uint8)115));
    drawLine (g, at (0.24f * capRadius).translated (0.0f, 1.0f),
              at (0.88f * capRadius).translated (0.0f, 1.0f), 1.6f);
    g.setColour (juce::Colour (0xff1f2125));
    drawLine (g, at (0.24f * capRadius), at (0.88f * capRadius), 2.8f);
    // Carries the pointer on across the knurled grip, from just outside the cap to just inside the
    // body's edge.
    drawLine (g, at (capRadius + 1.5f), at (bodyRadius - 1.0f), 2.4f);
}

void VelnLookAndFeel::renderKnobBody (int x, int y, int width, int height, float scale)
{
    knobBody.reset (width, height, scale);
    juce::Graphics g (knobBody.image);
    // Moves first, then scales, so the caller's coordinates map to image pixels: with x = 10 and a
    // scale of 2, position 10 falls on pixel 0 and position 11 on pixel 2.
    g.addTransform (juce::AffineTransform::translation ((float)-x, (float)-y).scaled (scale));

    const juce::Point<float> c ((float)x + (float)width / 2.0f, (float)y + (float)height / 2.0f);
    const auto r = (float)juce::jmin (width, height) / 2.0f - 2.0f;
    const auto bodyRadius = r - 9.0f;
    const auto capRadius = 0.78f * bodyRadius;

    juce::Path body;
    body.addEllipse (juce::Rectangle<float> (2.0f * bodyRadius, 2.0f * bodyRadius).withCentre (c));
    // The shadow must come before the body, which hides all of it but the part spilling out past
    // the edge.
    juce::DropShadow (Palette::black.withAlpha ((uint8)191), 8, {0, 3}).drawForPath (g, body);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa9adb3), c.x, c.y - bodyRadius,
                                             juce::Colour (0xff45484d), c.x, c.y + bodyRadius, false));
    g.fillPath (body);

    // Knurled grip: short radial grooves between the cap and the edge.
    g.setColour (Palette::black.withAlpha ((uint8)82));
    for (int k = 0; k < 64; ++k)
    {
        // The grooves are 5.625 degrees apart; the half step puts the first at about 2.8 degrees,
        // so none lies straight up.
        const auto a = ((float)k + 0.5f) * juce::MathConstants<float>::twoPi / 64.0f;
        const juce::Point<float> direction (std::sin (a), -std::cos (a));
        g.drawLine (juce::Line<float> (c + direction * capRadius, c + direction * (bodyRadius - 0.5f)), 1.0f);
    }

    g.setColour (Palette::black.withAlpha ((uint8)153));
    g.drawEllipse (c.x - bodyRadius + 0.5f, c.y - bodyRadius + 0.5f, 2.0f * bodyRadius - 1.0f,
                   2.0f * bodyRadius - 1.0f, 1.0f);

    const auto seat = 2.0f * (capRadius + 0.8f);
    g.setColour (Palette::black.withAlpha ((uint8)89));
    g.drawEllipse (juce::Rectangle<float> (seat, seat).withCentre (c), 1.2f);

    drawKnobCap (g, c, capRadius);
}

//==============================================================================
juce::Rectangle<int> VelnLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> p,
                                                        juce::Rectangle<int> area)
{
    const auto textWidth =
        juce::roundToInt (juce::GlyphArrangement::getStringWidth (displayFont (13.0f), tipText));
    // Text about 290 px wide gives a 308 x 26 tip on one line; 650 px reaches the 320 px limit and
    // gets three lines, 58 px high. Counting 300 px to a line stays just under the 304 px that
    // drawTooltip leaves between its margins.
    const auto w = juce::jmin (textWidth + 18, 320);
    const auto lines = textWidth / 300 + 1;
    const auto h = lines * 16 + 10;

    // Open away from the nearer edges of the parent area.
    auto x = p.x > area.getCentreX() ? p.x - w - 12 : p.x + 12;
    auto y = p.y > area.getCentreY() ? p.y - h - 6 : p.y + 6;
    // The inner jmax keeps the upper limit from falling below the lower one. A tip larger than the
    // area is pinned to its left or top edge, then cut to the area's size in the return.
    x = juce::jlimit (area.getX(), area.getX() + juce::jmax (0, area.getWidth() - w), x);
    y = juce::jlimit (area.getY(), area.getY() + juce::jmax (0, area.getHeight() - h), y);

    return {x, y, juce::jmin (w, area.getWidth()), juce::jmin (h, area.getHeight())};
}

void VelnLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (Palette::well);
    g.setColour (Palette::muted);
    g.drawRect (juce::Rectangle<int> (0, 0, width, height), 1);
    g.setColour (Palette::text);
    g.setFont (displayFont (13.0f));
    g.drawFittedText (text, 8, 4, juce::jmax (0, width - 16), juce::jmax (0, height - 8),
                      juce::Justification::centredLeft, 4);
}
