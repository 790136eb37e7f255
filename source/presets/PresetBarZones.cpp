/*
 * Divides the bar's width among the four zones and finds the zone under a point. Each step takes
 * at most what the ones before it left, so no width turns negative and no zones overlap.
 */
#include "PresetBarZones.h"

PresetBarZones::PresetBarZones (int width, int height)
{
    const auto w = juce::jmax (0, width);
    const auto h = juce::jmax (0, height);

    // At a width of 300, SAVE covers 244 to 300, the left arrow 0 to 28, the right arrow 208 to
    // 236 and the name 32 to 204.
    const auto saveWidth = juce::jmin (w, 56);
    save = {w - saveWidth, 0, saveWidth, h};

    const auto beforeSave = w - saveWidth - juce::jmin (w - saveWidth, 8);
    const auto leftWidth = juce::jmin (beforeSave, 28);
    left = {0, 0, leftWidth, h};

    const auto leftGap = juce::jmin (beforeSave - leftWidth, 4);
    const auto middle = beforeSave - leftWidth - leftGap;
    const auto rightWidth = juce::jmin (middle, 28);
    right = {leftWidth + leftGap + middle - rightWidth, 0, rightWidth, h};

    const auto nameRoom = middle - rightWidth;
    name = {leftWidth + leftGap, 0, nameRoom - juce::jmin (nameRoom, 4), h};
}

juce::Rectangle<int> PresetBarZones::bounds (int zone) const
{
    switch (zone)
    {
        case leftArrow:
            return left;
        case nameBox:
            return name;
        case rightArrow:
            return right;
        case saveButton:
            return save;
        default:
            return {};
    }
}

int PresetBarZones::zoneAt (juce::Point<int> point) const
{
    // Needs the enum values to stay consecutive; zones shrunk to nothing contain no point.
    for (int zone = leftArrow; zone <= saveButton; ++zone)
        if (bounds (zone).contains (point))
            return zone;

    return none;
}
