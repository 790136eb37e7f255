#pragma once

#include <cstdint>

/** Where a fractional read position falls on a delay line: the sample at or before it and the
    fraction beyond. Both delay lines are read at the same positions, so this is worked out once. */
struct DelayTap
{
    int64_t index = 0;
    double fraction = 0.0;
};

inline DelayTap delayTapAt (double position) noexcept
{
    auto index = (int64_t)position; // floor, without a library call
    if ((double)index > position)
        --index;
    return {index, position - (double)index};
}

/** 4-point Catmull-Rom read around the tap; the line's length is a power of two. */
inline double readCubicAt (const float* line, int64_t mask, DelayTap tap) noexcept
{
    const double y0 = line[(tap.index - 1) & mask];
    const double y1 = line[tap.index & mask];
    const double y2 = line[(tap.index + 1) & mask];
    const double y3 = line[(tap.index + 2) & mask];

    const double c1 = 0.5 * (y2 - y0);
    const double c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3;
    const double c3 = 1.5 * (y1 - y2) + 0.5 * (y3 - y0);
    const double f = tap.fraction;
    return ((c3 * f + c2) * f + c1) * f + y1;
}
