#include "PresetNameText.h"

namespace
{
/** Width of the text as Graphics::drawText centres it in `width`: whole, or shortened to an
    ellipsis, and measured without the spaces at its ends. */
float drawnWidth (const juce::Font& font, const juce::String& text, float width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, width, true);
    return glyphs.getBoundingBox (0, -1, false).getWidth();
}
} // namespace

PresetNameText::PresetNameText (const juce::Font& font, const juce::String& text, juce::Rectangle<float> room,
                                bool withStar)
    : nameArea (room)
{
    if (!withStar)
        return;

    // A name with room to spare keeps the star just after its centred end.
    const auto textWidth = juce::GlyphArrangement::getStringWidth (font, text);
    const auto starStart = room.getCentreX() + textWidth / 2.0f + starGap;
    if (starStart <= room.getRight() - 6.0f)
    {
        starX = starStart;
        return;
    }

    // A long name gives up room for the star and is shortened to what is left.
    const auto starWidth = juce::GlyphArrangement::getStringWidth (font, "*");
    nameArea = room.withTrimmedRight (juce::jmin (room.getWidth(), starGap + starWidth));
    starX = nameArea.getCentreX() + drawnWidth (font, text, nameArea.getWidth()) / 2.0f + starGap;
}
