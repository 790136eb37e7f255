#include "OversampledDelayLine.h"
#include "Pi.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The modified Bessel function I0 by its power series. */
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 500 && term > sum * 1e-17; ++k)
    {
        const double ratio = x / (2.0 * k);
        term *= ratio * ratio;
        sum += term;
    }
    return sum;
}

/** The odd taps of a half-band interpolator, one per pair: the sinc of a cutoff at half the
    output rate, sin (π t / 2) / (π t / 2) at t = 2i - 1 output periods, times a Kaiser window
    that falls to zero at t = 2 × pairs, scaled so that the taps sum to exactly 1 (a constant
    input gives a constant midpoint). */
template<std::size_t pairs>
void designHalfBand (std::array<double, pairs>& taps, double beta) noexcept
{
    const double halfWidth = 2.0 * (double)pairs;
    double total = 0.0;

    for (std::size_t i = 1; i <= pairs; ++i)
    {
        const double t = 2.0 * (double)i - 1.0;
        const double u = t / halfWidth;
        const double window = besselI0 (beta * std::sqrt (1.0 - u * u)) / besselI0 (beta);
        const double sign = i % 2 == 1 ? 1.0 : -1.0;
        taps[i - 1] = sign * 2.0 / (maths::pi * t) * window;
        total += 2.0 * taps[i - 1];
    }

    for (auto& tap : taps)
        tap /= total;
}

/** The midpoint after w[pairs - 1], from w[0 .. 2 × pairs - 1]. */
template<std::size_t pairs>
double midpoint (const double* w, const std::array<double, pairs>& taps) noexcept
{
    double sum = 0.0;
    for (std::size_t i = 1; i <= pairs; ++i)
        sum += taps[i - 1] * (w[pairs - i] + w[pairs - 1 + i]);
    return sum;
}
} // namespace

void OversampledDelayLine::prepare (int64_t inputLength, int maxBlock)
{
    samples.assign ((std::size_t) (inputLength * factor + guard), 0.0f);
    mask = inputLength * factor - 1;
    inputRun.assign ((std::size_t) (2 * firstPairs - 1 + maxBlock), 0.0);
    halfRateRun.assign ((std::size_t) (2 * secondPairs - 1 + 2 * maxBlock), 0.0);
    midpoints.assign ((std::size_t) (2 * maxBlock), 0.0);
    outputRun.assign ((std::size_t) (factor * maxBlock), 0.0f);
    designHalfBand (firstTaps, firstBeta);
    designHalfBand (secondTaps, secondBeta);
}

void OversampledDelayLine::clear()
{
    std::fill (samples.begin(), samples.end(), 0.0f);
    std::fill (inputRun.begin(), inputRun.end(), 0.0);
    std::fill (halfRateRun.begin(), halfRateRun.end(), 0.0);
}

void OversampledDelayLine::extend (const float* input, int64_t inputMask, int64_t first, int n) noexcept
{
    constexpr int inputHistory = 2 * firstPairs - 1, halfRateHistory = 2 * secondPairs - 1;
    double* x = inputRun.data();
    double* z = halfRateRun.data();
    double* mid = midpoints.data();
    float* out = outputRun.data();

    for (int i = 0; i < n; ++i)
        x[inputHistory + i] = input[(first + i) & inputMask];

    // Input sample first + i completes the 2x midpoint after sample k = first + i - firstPairs.
    // Those two 2x samples complete the 4x midpoints after 2x samples 2k - secondPairs and
    // 2k - secondPairs + 1: with the 2x samples themselves, the four 4x samples from input time
    // k - secondPairs / 2 on.
    if (kernels != nullptr)
    {
        kernels->halfBandStage (x, firstTaps.data(), z + halfRateHistory, n);
        kernels->halfBandStageToFloat (z, secondTaps.data(), out, 2 * n);
    }
    else
    {
        // Each stage's midpoints first, output by output, then woven between its input samples:
        // loops of one kind each, which the compiler spreads over vector lanes.
        for (int i = 0; i < n; ++i)
            mid[i] = midpoint (x + i, firstTaps);
        for (int i = 0; i < n; ++i)
        {
            z[halfRateHistory + 2 * i] = x[i + firstPairs - 1];
            z[halfRateHistory + 2 * i + 1] = mid[i];
        }

        for (int m = 0; m < 2 * n; ++m)
            mid[m] = midpoint (z + m, secondTaps);
        for (int m = 0; m < 2 * n; ++m)
        {
            out[2 * m] = (float)z[m + secondPairs - 1];
            out[2 * m + 1] = (float)mid[m];
        }
    }

    // Into the ring, in at most two pieces.
    const auto at = (std::size_t) ((factor * (first - firstPairs - secondPairs / 2)) & mask);
    const auto count = (std::size_t) (factor * n);
    const auto ringLength = (std::size_t) (mask + 1);
    const auto beforeEnd = std::min (count, ringLength - at);
    std::copy (out, out + beforeEnd, samples.begin() + (std::ptrdiff_t)at);
    std::copy (out + beforeEnd, out + count, samples.begin());
    std::copy_n (samples.begin(), guard, samples.begin() + (std::ptrdiff_t)ringLength);

    std::copy (x + n, x + n + inputHistory, x);
    std::copy (z + 2 * n, z + 2 * n + halfRateHistory, z);
}
