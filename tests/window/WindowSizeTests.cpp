/*
 * Checks how the window's size setting is stored, applied and drawn. WindowSize::load() and save()
 * are first tried on a bare file; the other tests build real windows on such a file and look at
 * their layout, their size menu, the processor's saved state and their pixels. Each test makes its
 * TemporarySettings before any window, so that the folder is deleted only after the windows are
 * destroyed. Drawing is checked by painting into images with render() instead of showing a window.
 */
#include "Display.h"
#include "VelnFaceplate.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Faceplate = VelnFaceplate<VelnProcessor, Display>;

/** A settings file of the test's own, never the user's. */
struct TemporarySettings
{
    // Only the outer folder is made here. The "user" folder inside it is left out, so the first
    // save has to create it.
    TemporarySettings() { folder.createDirectory(); }
    ~TemporarySettings() { folder.deleteRecursively(); }

    // The random part of the name keeps tests that run at the same time apart. This member must
    // stay above file, which is built from it.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("veln-window-size-" + juce::Uuid().toString());
    const juce::File file = folder.getChildFile ("user").getChildFile ("Window.settings");
};

// Paints a component as a display of the given scale would: a 900 x 490 window at 1.5 gives an
// image of 1350 x 735 pixels. The transform hands the scale to the paint code, so cached layers
// can pick their resolution from it.
juce::Image render (juce::Component& c, float displayScale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)c.getWidth() * displayScale),
                       juce::roundToInt ((float)c.getHeight() * displayScale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (displayScale));
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (WindowSize, TheUsersChoiceIsKeptInItsFileAndAnythingElseReadsAsTheStandardSize)
{
    TemporarySettings settings;
    EXPECT_EQ (WindowSize::load (settings.file), 100); // nothing kept yet

    // 100 comes last so that a file holding the standard size is also read back, and not just the
    // default for a missing file.
    for (auto percent : {75, 125, 200, 100})
    {
        ASSERT_TRUE (WindowSize::save (settings.file, percent)); // the folder is made as needed
        EXPECT_EQ (WindowSize::load (settings.file), percent);
    }

    // Sizes not on offer are neither kept nor read.
    EXPECT_FALSE (WindowSize::save (settings.file, 130));
    EXPECT_EQ (WindowSize::load (settings.file), 100);
    // One text has a number that is not on offer, one has a value that is no number, and one is
    // not XML at all.
    for (const auto* text :
         {"<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSize\" val=\"130\"/></PROPERTIES>",
          "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"windowSize\" val=\"big\"/></PROPERTIES>",
          "not a settings file at all"})
    {
        ASSERT_TRUE (settings.file.replaceWithText (text));
        EXPECT_EQ (WindowSize::load (settings.file), 100) << text;
    }

    // The user's own file sits with the presets' folder, in the application-data folder.
    const auto own = WindowSize::settingsFile ("VELN Tesso");
    EXPECT_EQ (own.getFileName(), "Window.settings");
    EXPECT_EQ (own.getParentDirectory().getFileName(), "VELN Tesso");
    EXPECT_EQ (own.getParentDirectory().getParentDirectory().getFileName(), "Orvane Audio");
    // Tests only that the path lies somewhere below this folder, because the levels in between may
    // differ by platform.
    EXPECT_TRUE (own.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
}

TEST (WindowSize, AChosenSizeScalesTheWholeWindowAndEveryNewWindowOpensWithIt)
{
    TemporarySettings settings;
    VelnProcessor processor;
    Faceplate window (processor, makeFaceplateSpec(), settings.file);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 900, 490));

    struct Case
    {
        int percent, width, height;
    };
    // Half pixels are expected to go up: 490 * 0.75 = 367.5 gives 368, 490 * 1.25 = 612.5 gives
    // 613 and 490 * 1.75 = 857.5 gives 858.
    const Case cases[] = {
        {75, 675, 368}, {125, 1125, 613}, {150, 1350, 735}, {175, 1575, 858}, {200, 1800, 980}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percent);
        window.chooseWindowSize (c.percent);
        EXPECT_EQ (window.getWidth(), c.width);
        EXPECT_EQ (window.getHeight(), c.height);

        // The controls keep their designed places on the content, which is scaled as a whole.
        EXPECT_EQ (window.content.getBounds(), juce::Rectangle<int> (0, 0, 900, 490));
        EXPECT_EQ (window.display.getBounds(), juce::Rectangle<int> (24, 58, 298, 297));
        EXPECT_EQ (window.mixKnob.getBounds(), juce::Rectangle<int> (796, 374, 84, 96));
        // The knob's own bounds stay unscaled, so its place is converted to window coordinates to
        // see the scale. Its right edge is 796 + 84 = 880 by design, which at 125 % becomes 1100.
        const auto mixInWindow = window.getLocalArea (&window.mixKnob, window.mixKnob.getLocalBounds());
        EXPECT_EQ (mixInWindow.getRight(), juce::roundToInt (880.0f * (float)c.percent / 100.0f));
        EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (&window.pad),
                         (float)c.percent / 100.0f);

        // Kept for the next window, whichever opens it.
        Faceplate next (processor, makeFaceplateSpec(), settings.file);
        EXPECT_EQ (next.getWidth(), c.width);
        EXPECT_EQ (next.windowSize, c.percent);
    }

    // Sizes not on offer change nothing.
    window.setWindowSize (130);
    // The last case left the window at 200 %, so both the width and the file must still show that
    // size.
    EXPECT_EQ (window.getWidth(), 1800);
    EXPECT_EQ (WindowSize::load (settings.file), 200);
}

TEST (WindowSize, TheMenuOffersEverySizeWithTheCurrentOneTicked)
{
    TemporarySettings settings;
    VelnProcessor processor;
    Faceplate window (processor, makeFaceplateSpec(), settings.file);
    window.setWindowSize (125);

    // Flattens the menu into one line per entry, so that order, ids, texts and tick are compared
    // at once. The id is the percentage itself: "125 125 % [x]" is id 125, text "125 %", ticked.
    juce::StringArray items;
    const auto menu = window.createWindowSizeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSectionHeader
                       ? "# " + item.text
                       : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " [x]" : ""));
    }
    EXPECT_EQ (items, juce::StringArray ({"# WINDOW SIZE", "75 75 %", "100 100 %", "125 125 % [x]",
                                          "150 150 %", "175 175 %", "200 200 %"}));
}

TEST (WindowSize, NeitherTheSessionNorThePresetsKnowTheSize)
{
    TemporarySettings settings;
    VelnProcessor processor;
    Faceplate window (processor, makeFaceplateSpec(), settings.file);

    // The state is taken on both sides of the choice and compared byte by byte, so a size that
    // leaked into the session would show up.
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);
    window.chooseWindowSize (175);
    processor.getStateInformation (after);
    EXPECT_EQ (before, after);

    window.presetBar.tick();
    EXPECT_FALSE (window.presetBar.showStar); // choosing a size changed no setting
}

TEST (WindowSize, AScaledWindowIsTheStandardOneDrawnAtMorePixels)
{
    // 150 % on a plain display and 100 % on a display of scale 1.5 are the same picture: every
    // cached layer is drawn at the physical pixel scale, never blown up from a smaller one.
    TemporarySettings settings;
    VelnProcessor processor;
    Faceplate large (processor, makeFaceplateSpec(), settings.file);
    large.setWindowSize (150);
    // This window shares the settings file with the first, so its size is set explicitly and does
    // not rest on what the file holds.
    Faceplate standard (processor, makeFaceplateSpec(), settings.file);
    standard.setWindowSize (100);

    // Both windows are painted before the layers are examined, as the scales checked below are
    // those of the drawn layers.
    const auto a = render (large, 1.0f);
    const auto b = render (standard, 1.5f);
    ASSERT_EQ (a.getBounds(), b.getBounds());
    EXPECT_FLOAT_EQ (large.background.scale, 1.5f);
    EXPECT_EQ (large.background.image.getWidth(), 1350);
    EXPECT_FLOAT_EQ (large.lookAndFeel.knobBody.scale, 1.5f);
    EXPECT_FLOAT_EQ (large.pad.faceLayer.scale, 1.5f);

    int differing = 0, checked = 0;
    // Samples every third pixel both ways: 450 x 245 = 110250 points. The limit is then 110250 /
    // 1000 = 110, so at most 109 may differ.
    for (int y = 0; y < a.getHeight(); y += 3)
        for (int x = 0; x < a.getWidth(); x += 3)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // Adds up the differences of the three colour channels. A shift of 8 in each gives 24
            // and still passes, which leaves room for small differences in smoothing and rounding.
            const auto distance = std::abs (p.getRed() - q.getRed()) +
                                  std::abs (p.getGreen() - q.getGreen()) +
                                  std::abs (p.getBlue() - q.getBlue());
            differing += distance > 24 ? 1 : 0;
            ++checked;
        }
    EXPECT_LT (differing, checked / 1000) << differing << " of " << checked;

    // The host's scale comes on top of the user's.
    large.setScaleFactor (1.25f);
    // The two scales multiply: 1.5 * 1.25 = 1.875.
    EXPECT_FLOAT_EQ (juce::Component::getApproximateScaleFactorForComponent (&large.display), 1.875f);
    // The size is 1350 * 1.25 = 1687.5 by 735 * 1.25 = 918.75, rounded up to whole pixels.
    juce::Image hostScaled (juce::Image::ARGB, 1688, 919, true);
    {
        juce::Graphics g (hostScaled);
        // paintEntireComponent() does not apply the component's own transform, so without this
        // line the host's scale would be missing from the drawing.
        g.addTransform (large.getTransform()); // as the host's window draws the editor
        large.paintEntireComponent (g, false);
    }
    EXPECT_FLOAT_EQ (large.background.scale, 1.875f);
    EXPECT_EQ (large.background.image.getWidth(), juce::roundToInt (900 * 1.875f));
}
