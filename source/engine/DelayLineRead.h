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

/** Where a read falls on a line at four times the sample rate, with the cubic B-spline's weights
    for the 4x samples index - 1 .. index + 2. The B-spline smooths rather than interpolates (its
    passband falls by 0.4 dB at 16 kHz at 48 kHz), but its response has fourth-order zeros at
    every multiple of the 4x rate, where the images of a line that holds nothing above the
    input's Nyquist frequency lie. Both lines are read at the same positions, so the weights are
    worked out once. */
struct OversampledTap
{
    int64_t index = 0;
    double w0 = 0.0, w1 = 0.0, w2 = 0.0, w3 = 0.0;
};

/** position is in input samples. */
inline OversampledTap oversampledTapAt (double position) noexcept
{
    const auto tap = delayTapAt (position * 4.0);
    const double f = tap.fraction, g = 1.0 - f;
    const double f2 = f * f, f3 = f2 * f;

    OversampledTap t;
    t.index = tap.index;
    t.w0 = g * g * g * (1.0 / 6.0);
    t.w1 = 2.0 / 3.0 - f2 + 0.5 * f3;
    t.w3 = f3 * (1.0 / 6.0);
    t.w2 = 1.0 - t.w0 - t.w1 - t.w3;
    return t;
}

inline double readSplineAt (const float* line, int64_t mask, const OversampledTap& tap) noexcept
{
    return line[(tap.index - 1) & mask] * tap.w0 + line[tap.index & mask] * tap.w1 +
           line[(tap.index + 1) & mask] * tap.w2 + line[(tap.index + 2) & mask] * tap.w3;
}
