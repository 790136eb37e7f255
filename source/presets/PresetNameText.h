#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the preset bar's name box draws the preset name and the modified star. The name is
    centred in its area and shortened with an ellipsis when it does not fit; the star follows
    the end of the name and never covers it. */
struct PresetNameText
{
    /** Lays out `text` in `font` within `room`, leaving space for the star when `withStar`. */
    PresetNameText (const juce::Font& font, const juce::String& text, juce::Rectangle<float> room,
                    bool withStar);

    juce::Rectangle<float> nameArea; // draw the name here, centred, with an ellipsis if too long
    float starX = 0.0f;              // left edge of the star, drawn left-aligned from here

    /** Gap between the end of the name and the star. */
    static constexpr float starGap = 3.0f;
};
