#include "ColourShades.h"
#include "Drawing.h"
#include "Palette.h"
#include "VelnFonts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
juce::Image opaqueRow (std::initializer_list<int> reds)
{
    juce::Image image (juce::Image::ARGB, (int)reds.size(), 1, true);
    int x = 0;
    for (auto r : reds)
        image.setPixelAt (x++, 0, juce::Colour ((juce::uint8)r, 0, 0, (juce::uint8)255));
    return image;
}
} // namespace

TEST (DownscaleImage, ThreeToTwoWeighsTheSharedMiddlePixelByHalf)
{
    // Destination 0 covers source 0 fully and half of source 1; destination 1 the rest.
    const auto result = downscaleImage (opaqueRow ({0, 90, 180}), 2, 1);
    ASSERT_EQ (result.getWidth(), 2);
    ASSERT_EQ (result.getHeight(), 1);
    EXPECT_EQ (result.getPixelAt (0, 0).getRed(), 30);  // (0 × 1 + 90 × 0.5) / 1.5
    EXPECT_EQ (result.getPixelAt (1, 0).getRed(), 150); // (90 × 0.5 + 180 × 1) / 1.5
    EXPECT_EQ (result.getPixelAt (1, 0).getAlpha(), 255);
}

TEST (DownscaleImage, FourByFourToTwoByTwoAveragesBlocksAndRoundsHalvesToEven)
{
    // Each 2 × 2 block holds two values; their means end in .5 and must round to even.
    const int values[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {10, 20, 100, 100}, {30, 40, 100, 104}};
    juce::Image source (juce::Image::ARGB, 4, 4, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixelAt (x, y, juce::Colour ((juce::uint8)values[y][x], 0, 0, (juce::uint8)255));

    const auto result = downscaleImage (source, 2, 2);
    EXPECT_EQ (result.getPixelAt (0, 0).getRed(), 0);   // 0.5
    EXPECT_EQ (result.getPixelAt (1, 0).getRed(), 2);   // 1.5
    EXPECT_EQ (result.getPixelAt (0, 1).getRed(), 25);  // 25
    EXPECT_EQ (result.getPixelAt (1, 1).getRed(), 101); // 101
}

TEST (DownscaleImage, AveragesPremultipliedValuesAndHandlesDegenerateSizes)
{
    // Opaque red next to fully transparent: half coverage, still pure red once unpremultiplied.
    juce::Image source (juce::Image::ARGB, 2, 1, true);
    source.setPixelAt (0, 0, juce::Colours::red);
    const auto half = downscaleImage (source, 1, 1);
    EXPECT_EQ (half.getPixelAt (0, 0).getAlpha(), 128); // 127.5 rounds to even
    EXPECT_EQ (half.getPixelAt (0, 0).getRed(), 255);
    EXPECT_EQ (half.getPixelAt (0, 0).getGreen(), 0);

    EXPECT_TRUE (downscaleImage (juce::Image(), 4, 4).isNull());

    const auto clamped = downscaleImage (opaqueRow ({10, 20}), 0, -3);
    EXPECT_EQ (clamped.getWidth(), 1);
    EXPECT_EQ (clamped.getHeight(), 1);
    EXPECT_EQ (clamped.getPixelAt (0, 0).getRed(), 15);
}

TEST (DrawLed, ThinRectangleBecomesAPillWithHalfItsHeightAsCorner)
{
    // A 16 × 2.6 light drawn ten times larger: 160 × 26 pixels with corners of radius 13.
    juce::Image image (juce::Image::ARGB, 160, 26, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (10.0f));
        drawLed (g, {0.0f, 0.0f, 16.0f, 2.6f}, false);
    }

    EXPECT_EQ (image.getPixelAt (80, 13), juce::Colour (0xff3e1d1c));
    EXPECT_EQ (image.getPixelAt (1, 13).getAlpha(), 255); // the round end reaches the edge mid-height
    // Pixel (2, 2) ends 14.1 from the end's centre (13, 13): outside a radius-13 end, but a
    // corner of radius 10 or less would reach into it.
    EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (157, 23).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 0).getAlpha(), 255);
}

TEST (ColourShades, TruncateTheIntendedFractions)
{
    // The hovered pad face keeps 25/28 of the distance to white: (200, 41, 31) -> (205, 63, 55).
    EXPECT_EQ (towardWhite (Palette::accentMid, 0.8928571), juce::Colour (205, 63, 55));
    // The pattern text: rim (80, 88, 100) keeps 5/8 of its distance to white.
    EXPECT_EQ (towardWhite (Palette::rim, 0.625), juce::Colour (145, 150, 158));
    // A pressed face: each channel times 0.8928571, truncated (84 gives 74.9999964, so 74).
    EXPECT_EQ (scaledChannels (juce::Colour (0xffff5446), 0.8928571), juce::Colour (227, 74, 62));
}

namespace
{
/** A knob's value caption, light on black, at one device pixel per pixel. */
juce::Image knobCaption (const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, 84, 12, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    draw (g);
    return image;
}

bool isInk (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getRed() >= 128; // at least half lit
}

/** The runs of columns that hold ink, left to right. */
std::vector<juce::Range<int>> inkColumns (const juce::Image& image)
{
    std::vector<juce::Range<int>> runs;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        bool ink = false;
        for (int y = 0; y < image.getHeight(); ++y)
            ink = ink || isInk (image, x, y);
        if (ink && !runs.empty() && runs.back().getEnd() == x)
            runs.back().setEnd (x + 1);
        else if (ink)
            runs.push_back ({x, x + 1});
    }
    return runs;
}

/** How many separate marks (touching at an edge or a corner) the inked pixels of some columns form. */
int marks (const juce::Image& image, juce::Range<int> columns)
{
    std::vector<juce::Point<int>> seen;
    auto isSeen = [&seen] (juce::Point<int> p)
    { return std::find (seen.begin(), seen.end(), p) != seen.end(); };
    int count = 0;
    for (int x = columns.getStart(); x < columns.getEnd(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            if (!isInk (image, x, y) || isSeen ({x, y}))
                continue;

            ++count;
            std::vector<juce::Point<int>> todo{{x, y}};
            seen.push_back ({x, y});
            while (!todo.empty())
            {
                const auto p = todo.back();
                todo.pop_back();
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                    {
                        const juce::Point<int> q (p.x + dx, p.y + dy);
                        if (columns.contains (q.x) && q.y >= 0 && q.y < image.getHeight() &&
                            isInk (image, q.x, q.y) && !isSeen (q))
                        {
                            seen.push_back (q);
                            todo.push_back (q);
                        }
                    }
            }
        }
    return count;
}
} // namespace

TEST (SpacedText, APerCentSignUnderAKnobShowsTwoDotsApartFromItsBarAtOnePixelPerPixel)
{
    // The stand-in display face's own sign, two thin rings in a box three pixels wide, ran
    // together at this size.
    if (!displayFontIsStandIn())
        GTEST_SKIP() << "the designed display face is installed";

    const juce::Rectangle<float> area (0.0f, 0.0f, 84.0f, 12.0f);
    const auto drawn = knobCaption (
        [&] (juce::Graphics& g)
        { drawSpacedText (g, area, "80 %", juce::Justification::centred, juce::Colours::white, 10.0f); });
    const auto runs = inkColumns (drawn);
    ASSERT_EQ (runs.size(), 3u) << "8, 0 and the sign, apart";
    EXPECT_EQ (marks (drawn, runs[2]), 3);

    // The figures stay exactly where and as the face draws them.
    const auto plain = knobCaption (
        [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (spacedDisplayFont (10.0f, 0.14f));
            g.drawText ("80 %", area, juce::Justification::centred, false);
        });
    for (int x = 0; x <= runs[1].getEnd(); ++x)
        for (int y = 0; y < drawn.getHeight(); ++y)
            ASSERT_EQ (drawn.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;
}
