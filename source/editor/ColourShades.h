#pragma once

#include <juce_graphics/juce_graphics.h>

/** Moves a colour toward white: each channel keeps the given share of its distance from
    255 (truncated), so 0.5 goes halfway to white. Alpha is kept. Worked in double precision,
    so the seven-place constants truncate as their decimal values do. */
inline juce::Colour towardWhite (juce::Colour c, double keep)
{
    auto channel = [keep] (juce::uint8 v) { return (juce::uint8) (int)(255.0 - (255.0 - (double)v) * keep); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

/** Multiplies each colour channel (not alpha) by the factor, truncating, in double precision. */
inline juce::Colour scaledChannels (juce::Colour c, double factor)
{
    auto channel = [factor] (juce::uint8 v) { return (juce::uint8) (int)((double)v * factor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
