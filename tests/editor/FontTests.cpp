#include "VelnFonts.h"

#include <gtest/gtest.h>

TEST (WindowTypefaces, DesignedFacesAreUsedWhereInstalledAndStandInsElsewhere)
{
    const WindowTypefaces standIns{"Din Stand-in", "Mono Stand-in", "Title Stand-in"};
    struct Case
    {
        juce::StringArray installed;
        WindowTypefaces expected;
    };
    const Case cases[] = {
        {{"Arial", "Bahnschrift", "Consolas", "Segoe UI"}, {"Bahnschrift", "Consolas", "Segoe UI"}},
        {{}, {"Din Stand-in", "Mono Stand-in", "Title Stand-in"}},
        {{"DejaVu Sans", "Consolas"}, {"Din Stand-in", "Consolas", "Title Stand-in"}},
        {{"Segoe UI Semibold", "consolas"},
         {"Din Stand-in", "Mono Stand-in", "Title Stand-in"}}, // exact names only
    };
    for (const auto& c : cases)
    {
        const auto chosen = WindowTypefaces::choose (c.installed, standIns);
        EXPECT_EQ (chosen.display, c.expected.display) << c.installed.joinIntoString (", ");
        EXPECT_EQ (chosen.mono, c.expected.mono) << c.installed.joinIntoString (", ");
        EXPECT_EQ (chosen.title, c.expected.title) << c.installed.joinIntoString (", ");
    }
}

TEST (WindowTypefaces, EveryFontIsDrawnWithTheChosenFaceAndRealMetrics)
{
    const auto inUse = WindowTypefaces::inUse();
    const auto designed = WindowTypefaces::designed();
    const auto installed = juce::Font::findAllTypefaceNames();

    const std::tuple<const char*, juce::Font, juce::String, juce::String> fonts[] = {
        {"display", displayFont (13.0f), inUse.display, designed.display},
        {"mono", monoFont (15.0f), inUse.mono, designed.mono},
        {"title", titleFont(), inUse.title, designed.title},
    };
    for (const auto& [role, font, chosen, designedName] : fonts)
    {
        SCOPED_TRACE (role);
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << "no face at all";
        EXPECT_EQ (typeface->getName(), chosen);
        // The designed face wherever the system has it; a stand-in, embedded, everywhere else.
        if (installed.contains (designedName))
            EXPECT_EQ (chosen, designedName);
        else
            EXPECT_NE (chosen, designedName);

        // A face the system could not supply reported an ascent of 0, and text set with it
        // landed above its box.
        EXPECT_GT (font.getAscent(), 0.5f * font.getHeight());
        EXPECT_GT (font.getDescent(), 0.0f);
        EXPECT_GT (juce::GlyphArrangement::getStringWidth (font, "VELN 120.0"), 3.0f * font.getHeight());
    }
}

TEST (WindowTypefaces, SignsTheDisplayStandInLacksComeFromTheTitleFace)
{
    const auto inUse = WindowTypefaces::inUse();
    if (inUse.display == WindowTypefaces::designed().display)
        GTEST_SKIP() << "the designed display face is installed";

    const auto font = displayFont (10.5f);
    EXPECT_EQ (font.findSuitableFontForText ("C3 BLADE").getTypefacePtr()->getName(), inUse.display);
    for (const auto* sign : {"C#3", "\xc2\xb7", "\xe2\x80\xa6"}) // the middle dot, the ellipsis
        EXPECT_EQ (font.findSuitableFontForText (juce::CharPointer_UTF8 (sign)).getTypefacePtr()->getName(),
                   inUse.title)
            << sign;
}
