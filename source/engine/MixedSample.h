#pragma once

#include <cmath>

/** The limiter's threshold and knee: peaks above -3 dBFS bend toward a -1 dBFS ceiling. */
constexpr double limiterThreshold = 0.70794578; // -3 dBFS
constexpr double limiterKnee = 0.18330516;      // reaches the -1 dBFS ceiling

inline double softLimit (double e) noexcept
{
    const double magnitude = std::abs (e);
    if (magnitude <= limiterThreshold)
        return e;
    const double bent =
        limiterThreshold + limiterKnee * std::tanh ((magnitude - limiterThreshold) / limiterKnee);
    return e < 0.0 ? -bent : bent;
}

/** One output sample of a channel: the dry input with `removal` of its moving part taken out
    and the passes' sum `wet` added, limited by `limiter` (0..1), then mixed with the dry input
    by `amount` (0..1). */
inline float mixedSample (float dry, float wet, float moving, double removal, double limiter,
                          double amount) noexcept
{
    // Untouched outside attacks, bit for bit.
    if (removal == 0.0 && wet == 0.0f && limiter == 0.0)
        return dry;

    double e = (double)dry - (double)moving * removal + (double)wet;
    if (limiter > 0.0)
        e += (softLimit (e) - e) * limiter;
    const float effect = (float)e;

    if (amount >= 1.0)
        return effect;
    if (amount <= 0.0)
        return dry;
    return (float)((double)dry + ((double)effect - (double)dry) * amount);
}
