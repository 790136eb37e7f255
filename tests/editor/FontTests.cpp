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

namespace
{
/** The outline of a text as the window draws it, and how many closed shapes make it up. */
struct Outline
{
    Outline (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        glyphs.createPath (path);
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++shapes;
    }

    juce::Path path;
    int shapes = 0;
};
} // namespace

TEST (WindowTypefaces, LettersAFaceLacksAreDrawnFromAFaceThatHasThem)
{
    // Preset names come from users: "Düsseldorf" drew a box (or nothing) for the "ü".
    const std::pair<const char*, juce::Font> fonts[] = {
        {"display (preset menu)", displayFont (14.0f)},
        {"spaced display", spacedDisplayFont (11.5f, 0.08f)},
        {"mono (name box)", monoFont (11.5f)},
        {"title", titleFont()},
    };
    // Each letter with the number of closed shapes its outline has in any ordinary face: the
    // base letter and its accent, where a missing-glyph box has two and nothing has none.
    const std::pair<const char*, int> letters[] = {
        {"\xc3\xbc", 3}, // u with diaeresis
        {"\xc3\x9c", 3}, // U with diaeresis
        {"\xc3\xb6", 4}, // o with diaeresis
        {"\xc3\xa9", 3}, // e with acute
    };

    for (const auto& [role, font] : fonts)
    {
        SCOPED_TRACE (role);

        for (const auto& [utf8, shapes] : letters)
        {
            const auto letter = juce::String (juce::CharPointer_UTF8 (utf8));
            SCOPED_TRACE (letter.toStdString());

            const auto face = font.findSuitableFontForText (letter).getTypefacePtr();
            ASSERT_NE (face, nullptr);
            for (auto c : letter)
                EXPECT_TRUE (face->getNominalGlyphForCodepoint (c).has_value())
                    << "falls back to " << face->getName() << ", which lacks " << (int)c;

            const Outline drawn (font, letter);
            EXPECT_EQ (drawn.shapes, shapes) << "a missing-glyph box has two";
            EXPECT_FALSE (drawn.path.isEmpty());
        }
    }
}
