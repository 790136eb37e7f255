#include "OversampledDelayLine.h"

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
    constexpr double pi = 3.14159265358979323846;
    const double halfWidth = 2.0 * (double)pairs;
    double total = 0.0;

    for (std::size_t i = 1; i <= pairs; ++i)
    {
        const double t = 2.0 * (double)i - 1.0;
        const double u = t / halfWidth;
        const double window = besselI0 (beta * std::sqrt (1.0 - u * u)) / besselI0 (beta);
        const double sign = i % 2 == 1 ? 1.0 : -1.0;
        taps[i - 1] = sign * 2.0 / (pi * t) * window;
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
    samples.assign ((std::size_t) (inputLength * factor), 0.0f);
    mask = inputLength * factor - 1;
    inputRun.assign ((std::size_t) (2 * firstPairs - 1 + maxBlock), 0.0);
    halfRateRun.assign ((std::size_t) (2 * secondPairs - 1 + 2 * maxBlock), 0.0);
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

    for (int i = 0; i < n; ++i)
        x[inputHistory + i] = input[(first + i) & inputMask];

    // Input sample first + i completes the 2x midpoint after sample k = first + i - firstPairs.
    for (int i = 0; i < n; ++i)
    {
        const double* w = x + i;
        z[halfRateHistory + 2 * i] = w[firstPairs - 1];
        z[halfRateHistory + 2 * i + 1] = midpoint (w, firstTaps);
    }

    // Those two 2x samples complete the 4x midpoints after 2x samples 2k - secondPairs and
    // 2k - secondPairs + 1: with the 2x samples themselves, the four 4x samples from input time
    // k - secondPairs / 2 on.
    for (int i = 0; i < n; ++i)
    {
        const double* before = z + 2 * i;
        const double* after = before + 1;
        const auto at = (std::size_t) ((factor * (first + i - firstPairs - secondPairs / 2)) & mask);
        samples[at] = (float)after[secondPairs - 2];
        samples[at + 1] = (float)midpoint (before, secondTaps);
        samples[at + 2] = (float)after[secondPairs - 1];
        samples[at + 3] = (float)midpoint (after, secondTaps);
    }

    std::copy (x + n, x + n + inputHistory, x);
    std::copy (z + 2 * n, z + 2 * n + halfRateHistory, z);
}
