#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the preset bar's four click zones lie in a bar of a given size. Each spans the full
    height; SAVE keeps its width first, then the arrows, and the name box takes what is left,
    so on a very narrow bar the name box and then the arrows shrink to nothing. */
struct PresetBarZones
{
    enum Zone
    {
        none = 0,
        leftArrow = 1,
        nameBox = 2,
        rightArrow = 3,
        saveButton = 4
    };

    PresetBarZones (int width, int height);

    /** The rectangle of one of the four zones; empty for `none`. */
    juce::Rectangle<int> bounds (int zone) const;

    /** The first zone whose rectangle holds the point (left and top edges inclusive), else none. */
    int zoneAt (juce::Point<int> point) const;

    juce::Rectangle<int> left, name, right, save;
};
