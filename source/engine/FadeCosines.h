#pragma once

#include "PassRecords.h"
#include "Pi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/** cos (π k / n), the raised cosine of a fade k samples into n. */
inline double fadeCosine (int64_t k, int32_t n) noexcept
{
    return std::cos (maths::pi * (double)k / n);
}

/** fadeCosine for one fade length at a time, remembered sample by sample as it is first asked
    for. Every pass of one setting fades over the same number of samples, so from the second pass
    on a fade sample is a table read instead of a call to the library's cosine, once among the
    largest costs of a pass. The table holds what the library returned, so nothing changes in the
    sound. A fade of another length, or one longer than the table, calls the library as before. */
class FadeCosineTable
{
public:
    /** Allocates room for fades of up to `longestFade` samples. */
    void prepare (int32_t longestFade)
    {
        table.assign ((size_t)std::max (longestFade, 0) + 1, notYet);
        length = 0;
    }

    /** From now on remembers fades of `n` samples, forgetting the length it held before. Costs
        one write per sample of the fade when the length changes, nothing when it does not. */
    void holdLength (int32_t n) noexcept
    {
        if (n == length || n <= 0 || (size_t)n >= table.size())
            return;
        std::fill (table.begin(), table.begin() + n + 1, notYet);
        length = n;
    }

    double at (int64_t k, int32_t n) noexcept
    {
        if (n != length || k < 0 || k > n)
            return fadeCosine (k, n);
        double& cosine = table[(size_t)k];
        if (cosine > 1.0) // notYet: no cosine exceeds 1
            cosine = fadeCosine (k, n);
        return cosine;
    }

    std::size_t bytes() const noexcept { return table.capacity() * sizeof (double); }

private:
    static constexpr double notYet = 2.0; // not a cosine: the entry is still to be worked out
    std::vector<double> table;
    int32_t length = 0; // 0: none held
};

/** The three fades of a pass (fade-in, fade-out and the late start's fade-in), each with a table
    of its own. */
struct PassFadeCosines
{
    /** A pass lasts at most 0.3 s, so its fade-in lasts at most 0.35 × 0.8 × 0.3 s = 84 ms and its
        fade-out 0.6 × 0.5 × 0.3 s = 90 ms: tables of 100 ms hold every fade a setting can ask
        for. A late start always fades in over the same `lateFade` samples. */
    void prepare (double sampleRate, int32_t lateFadeLength)
    {
        const auto longest = (int32_t)std::ceil (0.1 * sampleRate) + 1;
        fadeIn.prepare (longest);
        fadeOut.prepare (longest);
        lateFade.prepare (lateFadeLength);
    }

    /** Remembers the fades of this pass from now on: called as a pass starts. */
    void holdLengths (const PassPath& path) noexcept
    {
        fadeIn.holdLength (path.fadeIn);
        fadeOut.holdLength (path.fadeOut);
        if (path.lateFade > 0)
            lateFade.holdLength (path.lateFade);
    }

    std::size_t bytes() const noexcept { return fadeIn.bytes() + fadeOut.bytes() + lateFade.bytes(); }

    FadeCosineTable fadeIn, fadeOut, lateFade;
};
