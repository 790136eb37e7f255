#include "VelnFonts.h"
#include "VelnLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
/** Words appended until the text measures at least `pixels` in the tooltip font. */
juce::String textAtLeast (float pixels)
{
    juce::String text;
    while (juce::GlyphArrangement::getStringWidth (displayFont (13.0f), text) < pixels)
        text << "slice ";
    return text.trimEnd();
}

int tooltipTextWidth (const juce::String& text)
{
    return juce::roundToInt (juce::GlyphArrangement::getStringWidth (displayFont (13.0f), text));
}
} // namespace

TEST (VelnLookAndFeel, LongTooltipIsCappedAt320AndWrapsOnThreeLines)
{
    VelnLookAndFeel lnf;
    const auto text = textAtLeast (600.0f);
    ASSERT_LT (tooltipTextWidth (text), 900); // 600..899 pixels of text: three lines

    const auto bounds = lnf.getTooltipBounds (text, {100, 100}, {0, 0, 1000, 800});
    EXPECT_EQ (bounds, juce::Rectangle<int> (112, 106, 320, 58));
}

TEST (VelnLookAndFeel, TooltipOpensAwayFromTheNearerEdges)
{
    VelnLookAndFeel lnf;
    const juce::String tip ("Dry/wet");
    const auto w = tooltipTextWidth (tip) + 18;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);

    // Top left: below and to the right of the mouse.
    EXPECT_EQ (lnf.getTooltipBounds (tip, {100, 100}, parent), juce::Rectangle<int> (112, 106, w, 26));
    // Bottom right: above and to the left.
    EXPECT_EQ (lnf.getTooltipBounds (tip, {900, 700}, parent),
               juce::Rectangle<int> (900 - w - 12, 668, w, 26));
    // The centre is the parent's own, not the origin's.
    EXPECT_EQ (lnf.getTooltipBounds (tip, {505, 405}, {500, 400, 200, 100}),
               juce::Rectangle<int> (517, 411, w, 26));
    // A tip wider than a small parent is pinned to its left edge and cut to its width; it
    // opens upward (495 - 58 - 6 = 431) and still fits vertically.
    EXPECT_EQ (lnf.getTooltipBounds (textAtLeast (600.0f), {690, 495}, {500, 400, 200, 100}),
               juce::Rectangle<int> (500, 431, 200, 58));
}

TEST (VelnLookAndFeel, MenuSeparatorIsAn80PixelLineCentredInA100PixelItem)
{
    VelnLookAndFeel lnf;
    juce::Image image (juce::Image::ARGB, 100, 9, true);
    {
        juce::Graphics g (image);
        lnf.drawPopupMenuItem (g, {0, 0, 100, 9}, true, true, false, false, false, "", "", nullptr, nullptr);
    }

    int first = -1, last = -1;
    for (int x = 0; x < 100; ++x)
    {
        if (image.getPixelAt (x, 4).getAlpha() > 0)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    EXPECT_EQ (first, 10);
    EXPECT_EQ (last, 89);
    for (int y : {3, 5})
        for (int x = 0; x < 100; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (VelnLookAndFeel, InactiveMenuItemIgnoresTheHighlight)
{
    VelnLookAndFeel lnf;
    juce::Image image (juce::Image::ARGB, 120, 24, true);
    {
        juce::Graphics g (image);
        lnf.drawPopupMenuItem (g, {0, 0, 120, 24}, false, false, true, false, false, "Init", "", nullptr,
                               nullptr);
    }
    // The highlight's left bar would sit at x 3..4; nothing is drawn left of the text.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 26; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (VelnLookAndFeel, KnobsOfOneSizeShareOneBodyAndAScaleChangeRebuildsIt)
{
    VelnLookAndFeel lnf;
    juce::Slider slider;
    juce::Image canvas (juce::Image::ARGB, 400, 200, true);

    auto paintKnob = [&] (int x, int y, int w, int h, float scale)
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        lnf.drawRotarySlider (g, x, y, w, h, 0.5f, -2.4f, 2.4f, slider);
        return lnf.knobBody.image.getPixelData();
    };

    const auto first = paintKnob (0, 13, 84, 70, 1.0f);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (paintKnob (84, 13, 84, 70, 1.0f), first); // another knob of the same size
    EXPECT_EQ (lnf.knobBody.pixelWidth, 84);

    const auto doubled = paintKnob (0, 13, 84, 70, 2.0f);
    EXPECT_NE (doubled, first);
    EXPECT_EQ (lnf.knobBody.pixelWidth, 168);
    EXPECT_EQ (lnf.knobBody.pixelHeight, 140);

    const auto otherSize = paintKnob (0, 0, 60, 60, 2.0f);
    EXPECT_NE (otherSize, doubled);
    EXPECT_EQ (lnf.knobBody.width, 60);
}

TEST (VelnLookAndFeel, PopupMenuMetrics)
{
    VelnLookAndFeel lnf;
    int w = 0, h = 0;
    lnf.getIdealPopupMenuItemSize ("", true, 20, w, h);
    EXPECT_EQ (h, 9);
    lnf.getIdealPopupMenuItemSize ("Init", false, 20, w, h);
    EXPECT_EQ (h, 24);
    EXPECT_EQ (w,
               juce::roundToInt (juce::GlyphArrangement::getStringWidth (displayFont (14.0f), "Init")) + 46);
    EXPECT_EQ (lnf.getPopupMenuBorderSize(), 4);
}
