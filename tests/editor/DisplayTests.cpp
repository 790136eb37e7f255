#include "Display.h"

#include <gtest/gtest.h>

namespace
{
DisplayPass visible (float x, float y, int id, float level = 0.5f)
{
    return {x, y, level, id};
}
} // namespace

TEST (Display, DistancesUseASquareRootScaleUpTo1_1Metres)
{
    Display display;
    display.setSize (298, 297);
    // Screen 286 × 285; full scale min (143 - 24, (285 - 17) / 2 - 10) = 119.
    EXPECT_FLOAT_EQ (display.distanceToRadius (1.1f), 119.0f);
    EXPECT_FLOAT_EQ (display.distanceToRadius (5.0f), 119.0f);
    EXPECT_FLOAT_EQ (display.distanceToRadius (0.275f), 59.5f); // a quarter of 1.1 m: half the radius
    EXPECT_FLOAT_EQ (display.distanceToRadius (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (display.distanceToRadius (-1.0f), 0.0f);

    // Head centre (149, 144). Front is up, right is right.
    EXPECT_EQ (display.toScreen ({0.0f, 0.0f}), juce::Point<float> (149.0f, 144.0f));
    EXPECT_EQ (display.toScreen ({0.00005f, -0.00005f}), juce::Point<float> (149.0f, 144.0f));
    const auto front = display.toScreen ({0.0f, 0.275f});
    EXPECT_FLOAT_EQ (front.x, 149.0f);
    EXPECT_FLOAT_EQ (front.y, 144.0f - 59.5f);
    const auto farRight = display.toScreen ({3.0f, 0.0f}); // beyond the scale: on the edge
    EXPECT_FLOAT_EQ (farRight.x, 149.0f + 119.0f);
    EXPECT_FLOAT_EQ (farRight.y, 144.0f);

    // A narrow screen is limited by its width: 100 wide gives 50 - 24 = 26.
    display.setSize (112, 400);
    EXPECT_FLOAT_EQ (display.distanceToRadius (1.1f), 26.0f);
}

TEST (PassTrail, GrowsWhileVisibleAndRestartsForANewPass)
{
    PassTrail trail;
    EXPECT_FALSE (trail.update ({0.3f, 0.1f, 0.001f, 7})); // too faint to show

    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE (trail.update (visible ((float)i, 0.0f, 7, 0.8f)));
    EXPECT_EQ (trail.count, 24); // a ring of 24
    EXPECT_EQ (trail.id, 7);
    EXPECT_FLOAT_EQ (trail.level, 0.8f);
    EXPECT_EQ (trail.pointFromHead (0).x, 29.0f);
    EXPECT_EQ (trail.pointFromHead (23).x, 6.0f);

    // The slot now carries the next pass: its trail starts afresh, no line joins the two.
    EXPECT_TRUE (trail.update (visible (-1.0f, 2.0f, 8)));
    EXPECT_EQ (trail.count, 1);
    EXPECT_EQ (trail.id, 8);
    EXPECT_EQ (trail.pointFromHead (0), juce::Point<float> (-1.0f, 2.0f));
}

TEST (PassTrail, AFinishedPassIsEatenTwoPointsPerTick)
{
    PassTrail trail;
    for (int i = 0; i < 5; ++i)
        trail.update (visible (0.1f * (float)i, 0.2f, 3, 1.0f));

    const auto head = trail.head;
    const DisplayPass gone{0.0f, 0.0f, 0.0f, 3};
    EXPECT_TRUE (trail.update (gone));
    EXPECT_EQ (trail.count, 3);
    EXPECT_FLOAT_EQ (trail.level, 0.6f);
    EXPECT_EQ (trail.head, head); // the newest point stays where it was
    EXPECT_TRUE (trail.update (gone));
    EXPECT_EQ (trail.count, 1);
    EXPECT_TRUE (trail.update (gone));
    EXPECT_EQ (trail.count, 0);
    EXPECT_FLOAT_EQ (trail.level, 0.6f * 0.6f * 0.6f);
    EXPECT_FALSE (trail.update (gone)); // nothing left to change

    // The same pass showing up again continues its id without clearing.
    EXPECT_TRUE (trail.update (visible (1.0f, 1.0f, 3)));
    EXPECT_EQ (trail.count, 1);
}

TEST (Display, UpdateTrailsReportsWhetherAnySlotChanged)
{
    Display display;
    EXPECT_FALSE (display.updateTrails());

    display.passes[5] = visible (0.2f, 0.3f, 11);
    EXPECT_TRUE (display.updateTrails());
    EXPECT_EQ (display.trails[5].count, 1);
    EXPECT_EQ (display.trails[0].count, 0);

    display.passes[5].level = 0.0f;
    EXPECT_TRUE (display.updateTrails());
    EXPECT_FALSE (display.updateTrails());
}

TEST (Display, ShowValueOpensThePopupAndPaintsAtEverySize)
{
    Display display;
    const auto before = juce::Time::getMillisecondCounter();
    display.showValue ("MIX", "40 %", 0.4f);
    const auto after = juce::Time::getMillisecondCounter();
    EXPECT_EQ (display.popupTitle, "MIX");
    EXPECT_EQ (display.popupValue, "40 %");
    EXPECT_FLOAT_EQ (display.popupLevel, 0.4f);
    EXPECT_GE (display.popupTime, before);
    EXPECT_LE (display.popupTime, after);

    display.passes[0] = visible (0.0f, 0.0f, 1);
    display.passes[1] = visible (5.0f, -5.0f, 2);
    display.updateTrails();
    display.active = true;

    // Sizes down to nothing paint without trouble; the backdrop follows the size.
    for (auto size : {juce::Point<int> (298, 297), juce::Point<int> (11, 5), juce::Point<int> (0, 0)})
    {
        display.setSize (size.x, size.y);
        juce::Image canvas (juce::Image::ARGB, 300, 300, true);
        juce::Graphics g (canvas);
        display.paint (g);
        EXPECT_EQ (display.backdrop.width, size.x);
        EXPECT_EQ (display.backdrop.pixelWidth, juce::jmax (1, size.x));
    }
}
