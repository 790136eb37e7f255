#pragma once

#include "EngineKernels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** A delay line at four times the sample rate, for the passes to read at a changing speed.

    Read faster than it was written, a line's content folds down: an interpolator's images of
    the sound lie just above the sample rate, where a raised pitch carries them into the audible
    band. Here the line is raised to four times the rate once, through two half-band low-passes,
    and is then read with a cubic B-spline, whose images lie so close to multiples of that rate
    that no pitch ratio a pass reaches brings them down. The cost of band-limiting is paid once
    per input sample and shared by every voice, instead of once per voice and sample.

    Each stage doubles the rate: the even output samples are its input as it is, the odd ones
    the midpoints of a Kaiser-windowed sinc half-band filter. Its taps are symmetric, so every
    midpoint looks `pairs` samples ahead: the line is complete only up to
    `firstPairs + secondPairs / 2 - 0.75` input samples before the newest one. */
class OversampledDelayLine
{
public:
    static constexpr int factor = 4;
    static constexpr int firstPairs = 6;  // 1x to 2x: Kaiser beta 6, flat to 16 kHz at 48 kHz
    static constexpr int secondPairs = 6; // 2x to 4x: Kaiser beta 9
    static constexpr double firstBeta = 6.0;
    static constexpr double secondBeta = 9.0;

    /** Input samples by which a read must lie further back than on the line at its own rate.
        The newest point a B-spline can read is `firstPairs + secondPairs / 2 - 0.25` samples
        old (it uses the two 4x samples after its position); the nearest a pass reads is 2 samples
        old, at its closest point. */
    static constexpr double latency = 7.0;
    static_assert (latency + 2.0 >= firstPairs + secondPairs / 2 - 0.25);
    static_assert (secondPairs % 2 == 0, "each input sample completes four aligned 4x samples");

    /** Sizes the line for `inputLength` input samples (a power of two) and sub-blocks of up to
        `maxBlock` samples, designs the filters and clears everything. */
    void prepare (int64_t inputLength, int maxBlock);
    void clear();

    /** Appends the input samples first .. first + n - 1, taken from `input`, a line of the same
        sound at its own rate (`inputMask` = its length - 1). n is at most the prepared block. */
    void extend (const float* input, int64_t inputMask, int64_t first, int n) noexcept;

    const EngineKernels* kernels = nullptr; // the midpoints on vector registers; nullptr: one by one

    /** After the ring's last sample, a copy of its first `guard` samples: a read of four samples
        from any index up to the last one finds them side by side. */
    static constexpr int guard = 3;

    std::vector<float> samples; // sample k of the input at index 4k, then the guard
    int64_t mask = 0;           // the ring's length - 1

    // Each midpoint is the sum over pairs i = 1 .. pairs, in that order, of taps[i - 1] times the
    // two samples (i - 1/2) input periods of its stage before and after it.
    std::array<double, firstPairs> firstTaps{};
    std::array<double, secondPairs> secondTaps{};

private:
    std::vector<double> inputRun;    // the last 2 × firstPairs - 1 input samples, then a sub-block
    std::vector<double> halfRateRun; // the last 2 × secondPairs - 1 samples at 2x, then a sub-block
    std::vector<double> midpoints;   // one stage's midpoints for a sub-block
    std::vector<float> outputRun;    // a sub-block's 4x samples, before they go into the ring
};
