#pragma once

#include "FadeCosines.h"
#include "PassRecords.h"
#include "Pi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

inline constexpr double speedOfSound = 343.0; // metres per second
inline constexpr double headRadius = 0.0875;  // metres: the ears sit at x = ±headRadius

/** p^1.5, the distance law of a pass's sound. Computed as p × √p, which is within a few units in
    the last place of std::pow (far below anything audible) at a fraction of its cost. */
inline double distanceLaw (double proximity) noexcept
{
    return proximity * std::sqrt (proximity);
}

/** Euclidean length for the head model's ear distances. Unlike std::hypot it does not guard
    against overflow, which metre-sized coordinates never approach, and it costs far less. */
inline double planeDistance (double x, double y) noexcept
{
    return std::sqrt (x * x + y * y);
}

/** Where a pass is at its own sample index d, and how close that is. */
struct PassPoint
{
    double x = 0.0, y = 0.0, r = 1.0;
    double proximity = 1.0; // closest distance over current distance: 1 at the closest point
};

/** Where a pass is `sinceClosest` samples after its closest point (before it if negative). */
inline PassPoint passPointSinceClosest (const PassPath& path, double sinceClosest) noexcept
{
    const double t = sinceClosest / path.sampleRate;
    const double s = t * (t < 0.0 ? path.speedApproach : path.speedDeparture) * path.direction;

    PassPoint point;
    point.x = s * path.cosAngle + path.distance * path.sinAngle;
    point.y = path.distance * path.cosAngle - s * path.sinAngle;
    point.r = std::sqrt (point.x * point.x + point.y * point.y);
    point.proximity = path.distance / point.r;
    return point;
}

inline PassPoint passPointAt (const PassPath& path, int64_t d) noexcept
{
    return passPointSinceClosest (path, (double)(d - path.approach));
}

/** The read delay in samples at distance r: 2 samples at the closest point, growing as the pass
    moves away so that its rate of change gives the Doppler shift. */
inline double dopplerDelay (const PassVoice& voice, double r, bool approaching) noexcept
{
    const double factor = approaching ? voice.dopplerApproach : voice.dopplerDeparture;
    return (r - voice.path.distance) * factor / speedOfSound * voice.sampleRate + 2.0;
}

/** Speakers: the angle of the constant-power pan (left gain its cosine, right gain its sine)
    for a lateral position from -1 (left) to 1 (right), the same sound in both channels. */
inline double panAngle (double lateral) noexcept
{
    return (lateral + 1.0) * maths::pi / 4.0;
}

/** Raised-cosine fade-in, then the fade-out over the last `fadeOut` samples, reaching 0 on the
    last sample of the pass; a pass that begins part-way also fades in from where it begins.
    `fades` gives each fade's cosines (PassFadeCosines, or the library's own below). */
template<typename Fades>
inline double passEnvelope (const PassPath& path, int64_t d, Fades& fades) noexcept
{
    double e = d < path.fadeIn ? 0.5 - 0.5 * fades.fadeIn.at (d, path.fadeIn) : 1.0;

    const int64_t remaining = path.total - d;
    if (remaining <= path.fadeOut)
        e *= 0.5 + 0.5 * fades.fadeOut.at (path.fadeOut - remaining + 1, path.fadeOut);

    // Before its first rendered sample the pass did not sound at all.
    if (const int64_t sinceLateStart = d - path.lateStart; sinceLateStart < path.lateFade)
        e *= 0.5 - 0.5 * fades.lateFade.at (std::max<int64_t> (sinceLateStart, 0), path.lateFade);

    return e;
}

inline double passEnvelope (const PassPath& path, int64_t d) noexcept
{
    struct Library
    {
        static double at (int64_t k, int32_t n) noexcept { return fadeCosine (k, n); }
    };
    struct
    {
        Library fadeIn, fadeOut, lateFade;
    } library;
    return passEnvelope (path, d, library);
}

/** How long a pass that begins part-way takes to fade in: 10 ms, the time the mixer takes to
    slice the dry sound out, so that the pass comes in while the dry sound leaves. A raised
    cosine has no corner at either end, so its spectrum falls off fast enough to leave nothing
    audible near the top of the band. */
inline int32_t lateFadeSamples (double sampleRate) noexcept
{
    return (int32_t)std::max<int64_t> (1, std::llround (0.01 * sampleRate));
}
