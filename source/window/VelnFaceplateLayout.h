#pragma once

/** The fixed geometry of the plug-in window that more than one place needs. */
namespace FaceplateLayout
{
constexpr int width = 900, height = 490;

/** The output and automatic attack groups share a 298-pixel row with a 10-pixel gap. */
constexpr int sharedRowX = 578, sharedRowWidth = 298, sharedRowGap = 10;

/** Width of the output group, given the ideal widths of the two groups sharing its row: the
    room left over (or missing) is split evenly between them, the division truncating toward
    zero also when the two do not fit. The automatic attack group takes the rest. */
constexpr int outputGroupWidth (int outputIdeal, int autoIdeal)
{
    return outputIdeal + (sharedRowWidth - sharedRowGap - autoIdeal - outputIdeal) / 2;
}
} // namespace FaceplateLayout
