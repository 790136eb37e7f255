/*
 * Paints the still background of the window from back to front, so the order of the calls matters.
 * drawFaceplatePanel fills the window, has drawPanel build the rounded panel, then puts texts and
 * rules on top. Coordinates are fixed to the designed size: width and height only bound the
 * opening fill, and outputWidth only places the two captions of the shared row.
 */
#include "VelnFaceplatePanel.h"

#include "Drawing.h"
#include "Palette.h"
#include "VelnFonts.h"

#include <cmath>
#include <cstdint>

using juce::uint8;

juce::Image makePanelGrain (int width, int height)
{
    juce::Image grain (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Image::BitmapData pixels (grain, juce::Image::BitmapData::writeOnly);

    uint32_t state = 0x2545F491u;
    for (int y = 0; y < grain.getHeight(); ++y)
    {
        for (int x = 0; x < grain.getWidth(); ++x)
        {
            // Unsigned arithmetic wraps at 32 bits, which serves as the generator's modulus. The
            // next line takes bits 9 to 16 because the lowest bits of such a generator repeat
            // after very few steps.
            state = state * 1664525u + 1013904223u;
            const auto k = (double)((state >> 9) & 255u) / 255.0;
            // Opacity grows with the distance of k from the middle, up to 5%: byte 255 gives
            // 12.75, cut to 12, byte 0 gives the same alpha in black, and byte 128 ends at 0.
            const auto alpha = (uint8)(int)(std::abs (k - 0.5) * 2.0 * 0.05 * 255.0);
            const auto value = k > 0.5 ? alpha : (uint8)0; // premultiplied white or black
            auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            p->setARGB (alpha, value, value, value);
        }
    }
    return grain;
}

namespace
{
constexpr float panelX = 6.0f, panelY = 6.0f, panelWidth = 888.0f, panelHeight = 478.0f, corner = 12.0f;

void drawPanel (juce::Graphics& g)
{
    g.setColour (Palette::black.withAlpha ((uint8)153));
    g.fillRoundedRectangle (panelX, panelY + 2.0f, panelWidth, panelHeight, corner);

    g.setGradientFill (juce::ColourGradient (Palette::panel.brighter (0.06f), 0.0f, panelY,
                                             juce::Colour (0xff17181b), 0.0f, panelY + panelHeight, false));
    g.fillRoundedRectangle (panelX, panelY, panelWidth, panelHeight, corner);

    {
        // The grain is a plain rectangle, so it is clipped to the rounded outline to keep it out
        // of the corners; leaving this scope lifts the clip before the rim is drawn.
        juce::Graphics::ScopedSaveState clipped (g);
        juce::Path outline;
        outline.addRoundedRectangle (panelX, panelY, panelWidth, panelHeight, corner);
        g.reduceClipRegion (outline);
        g.drawImageAt (makePanelGrain ((int)panelWidth, (int)panelHeight), (int)panelX, (int)panelY);
    }

    g.setColour (Palette::white.withAlpha ((uint8)26));
    g.drawRoundedRectangle (panelX + 0.5f, panelY + 0.5f, panelWidth - 1.0f, panelHeight - 1.0f, corner,
                            1.0f);
}

void drawCaption (juce::Graphics& g, const juce::String& text, float x, float y, float width)
{
    drawSpacedText (g, {x, y, width, 12.0f}, text, juce::Justification::centredLeft, Palette::muted, 10.5f);
}
} // namespace

void drawFaceplatePanel (juce::Graphics& g, const VelnFaceplateSpec& spec, int width, int height,
                         int outputWidth)
{
    g.setColour (juce::Colour (0xff0d0e10));
    g.fillRect (0, 0, width, height);
    drawPanel (g);

    g.setColour (Palette::label);
    g.setFont (titleFont());
    g.drawText (spec.title, juce::Rectangle<float> (34.0f, 16.0f, 260.0f, 26.0f),
                juce::Justification::centredLeft);

    g.setColour (Palette::muted);
    g.setFont (spacedDisplayFont (11.0f, 0.14f));
    g.drawText ("ORVANE AUDIO", juce::Rectangle<float> (600.0f, 16.0f, 266.0f, 26.0f),
                juce::Justification::centredRight);

    drawEngravedRule (g, 22.0f, 878.0f, 48.0f);

    // The numbers below repeat the shared row of FaceplateLayout and must change with it. For a
    // width of 150 the output caption runs from 578 to 738, gap included; the automatic attack
    // caption starts there and has 138 left, ending at 876.
    const auto ow = (float)outputWidth;
    drawCaption (g, spec.attack.label, 578.0f, 56.0f, 298.0f);
    drawCaption (g, spec.rate.label, 578.0f, 148.0f, 298.0f);
    drawCaption (g, spec.blend.label, 578.0f, 203.0f, 298.0f);
    drawCaption (g, spec.output.label, 578.0f, 258.0f, ow + 10.0f);
    drawCaption (g, spec.autoAttack.label, 588.0f + ow, 258.0f, 288.0f - ow);
    drawCaption (g, "MIDI", 578.0f, 313.0f, 298.0f);

    // The hint keeps its own line break and is never squeezed to fit.
    g.setColour (Palette::muted.withAlpha ((uint8)217));
    g.setFont (spacedDisplayFont (10.5f, 0.06f));
    g.drawFittedText (spec.midiHint, {578, 327, 298, 28}, juce::Justification::centredLeft, 2, 1.0f);

    drawEngravedRule (g, 22.0f, 878.0f, 366.0f);

    g.setColour (Palette::black.withAlpha ((uint8)140));
    g.fillRect (786.0f, 378.0f, 1.0f, 86.0f);
    g.setColour (Palette::white.withAlpha ((uint8)15));
    g.fillRect (787.0f, 378.0f, 1.0f, 86.0f);
}
