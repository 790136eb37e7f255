#include "VelnFonts.h"

juce::Font displayFont (float height)
{
    return juce::Font (
        juce::FontOptions ("Bahnschrift", height, juce::Font::plain).withHorizontalScale (0.9f));
}

juce::Font monoFont (float height)
{
    return juce::Font (juce::FontOptions ("Consolas", height, juce::Font::bold));
}

juce::Font titleFont()
{
    return juce::Font (juce::FontOptions ("Segoe UI", "Semibold", 19.0f).withKerningFactor (0.3f));
}

juce::Font spacedDisplayFont (float height, float extraKerning)
{
    return displayFont (height).withExtraKerningFactor (extraKerning);
}
