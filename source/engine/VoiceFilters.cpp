#include "PassEngine.h"
#include "PassGeometry.h"
#include "VoiceFilterRamps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double shadowCorner = 7840.0; // 2 × speed of sound / head radius, rad/s
constexpr double butterworthQ = 0.70710678;
constexpr double airQ = 0.72;

void copyCoefficients (const SvfCoefficients& from, SvfCoefficients& to) noexcept
{
    to = from;
}

/** The settings of one ear that follow the pass's position, by the names EarChain gives them:
    what a refresh point aims at, worked out without copying the rest of the ear's chain. The
    head shadow moves by its alpha alone, so that is all of it a target needs. */
struct EarTarget
{
    SvfCoefficients sourceLowpass, airBandpass;
    double itdSamples = 0.0, rearShelf = 1.0, shadowAlpha = 1.0;
};

/** The head shadow's high-frequency gain for an ear at angle psi to the source. */
double shadowAlphaAt (double psi) noexcept
{
    return 1.05 + 0.95 * std::cos (1.2 * psi);
}

/** Spherical-head shadow for one ear: unity at low frequencies, alpha at high ones, as the
    bilinear transform of (1 + alpha s / K) / (1 + s / K). psi is the angle between the source
    and the ear's axis. */
void setHeadShadow (EarChain& ear, double psi, double sampleRate) noexcept
{
    const double alpha = shadowAlphaAt (psi);
    const double f = 2.0 * sampleRate;
    ear.shadowB0 = (alpha * f + shadowCorner) / (f + shadowCorner);
    ear.shadowB1 = (shadowCorner - alpha * f) / (f + shadowCorner);
    ear.shadowA1 = (shadowCorner - f) / (f + shadowCorner);

    // b0 and b1 are linear in alpha, so the renderer can move alpha alone.
    ear.shadowAlpha = alpha;
    ear.shadowScale = f / (f + shadowCorner);
    ear.shadowOffset = shadowCorner / (f + shadowCorner);
}

void setHeadShadow (EarTarget& ear, double psi, double) noexcept
{
    ear.shadowAlpha = shadowAlphaAt (psi);
}

/** The settings that follow the pass's position, at one point of its path, written into the
    given chains (EarChain or EarTarget); with Speakers only the left one. */
template<class Ear>
void setFiltersAt (const PassVoice& voice, double x, double y, double r, double proximity, double lateral,
                   bool approaching, bool phones, Ear& left, Ear& right, double& rearGain) noexcept
{
    const auto& path = voice.path;
    const double sourceCutoff =
        voice.lowpassMin + (voice.lowpassMax - voice.lowpassMin) * distanceLaw (proximity);

    // The pitch ratio the delay gives right now; the air band follows it.
    const double speed = approaching ? path.speedApproach : path.speedDeparture;
    const double factor = approaching ? voice.dopplerApproach : voice.dopplerDeparture;
    const double ratio =
        1.0 - path.direction * speed * (x * path.cosAngle - y * path.sinAngle) * factor / speedOfSound / r;
    const double airCentre = std::max (ratio, 0.25) * voice.airBase * (0.7 + 0.3 * proximity);

    // In front (behind = 0) both gains are 10^0, exactly 1: the library's pow is not needed.
    const double behind = std::max (-y / r, 0.0);
    const double shelf = behind == 0.0 ? 1.0 : std::pow (10.0, -6.0 * behind / 20.0);
    rearGain = behind == 0.0 ? 1.0 : std::pow (10.0, -2.0 * behind / 20.0);

    const double fs = voice.sampleRate;

    if (phones)
    {
        // Woodworth's interaural delay: the far ear hears the source later.
        const double theta = std::asin (std::clamp (lateral, -1.0, 1.0));
        const double itd = (std::abs (theta) + std::sin (std::abs (theta))) * headRadius / speedOfSound * fs;
        left.itdSamples = theta > 0.0 ? itd : 0.0;
        right.itdSamples = theta < 0.0 ? itd : 0.0;

        // Both ears' filters have the same settings: their coefficients are worked out once.
        left.sourceLowpass.setSvf (sourceCutoff, butterworthQ, fs);
        left.airBandpass.setSvf (airCentre, airQ, fs);
        left.rearShelf = shelf;
        copyCoefficients (left.sourceLowpass, right.sourceLowpass);
        copyCoefficients (left.airBandpass, right.airBandpass);
        right.rearShelf = shelf;

        setHeadShadow (left, std::acos (std::clamp (-lateral, -1.0, 1.0)), fs);
        setHeadShadow (right, std::acos (std::clamp (lateral, -1.0, 1.0)), fs);
    }
    else
    {
        left.sourceLowpass.setSvf (sourceCutoff, butterworthQ, fs);
        left.airBandpass.setSvf (airCentre, airQ, fs);
        left.itdSamples = 0.0;
        left.rearShelf = shelf;
    }
}

/** Increments that take `ear`'s filters to `target`'s in `samples` equal steps; the air band-pass
    is kept for the refresh point. */
void aimEarFilters (EarChain& ear, const EarTarget& target, double samples) noexcept
{
    ear.rearShelfStep = (target.rearShelf - ear.rearShelf) / samples;
    ear.sourceA1Step = (target.sourceLowpass.a1 - ear.sourceLowpass.a1) / samples;
    ear.sourceA2Step = (target.sourceLowpass.a2 - ear.sourceLowpass.a2) / samples;
    ear.sourceA3Step = (target.sourceLowpass.a3 - ear.sourceLowpass.a3) / samples;
    ear.airNextA1 = target.airBandpass.a1;
    ear.airNextA2 = target.airBandpass.a2;
    ear.airNextA3 = target.airBandpass.a3;
}

/** The cubic from `value` with the path's slope now to `target` with `slope` (per sample) in n
    samples: p(j) = y0 + m0 j + c2 j² + c3 j³, run by its forward differences from j = 0. */
void aimSmoothPath (EarChain::SmoothPath& path, double value, double target, double slope, double n) noexcept
{
    const double m0 = path.slope;
    const double secant = (target - value) / n;
    const double c2 = (3.0 * secant - 2.0 * m0 - slope) / n;
    const double c3 = (m0 + slope - 2.0 * secant) / (n * n);
    path.diff1 = m0 + c2 + c3;
    path.diff2 = 2.0 * c2 + 6.0 * c3;
    path.diff3 = 6.0 * c3;
    path.slope = slope;
}

/** How fast the head model's settings change at pass sample d, per sample. */
struct HeadSlopes
{
    double itdLeft = 0.0, itdRight = 0.0, alphaLeft = 0.0, alphaRight = 0.0;
};

/** The derivatives of Woodworth's delay and of the head shadow's alpha along the path, from the
    settings `left` and `right` hold for that point. With theta the lateral angle (cos theta =
    |y| / r), theta moves at ±(y x' - x y') / r², its sign flipping where the path crosses the
    ears' axis and the lateral angle turns back. The far ear's delay (|theta| + sin |theta|) × a /
    c × fs moves at ±(1 + cos theta) times that. Each ear's psi is pi/2 ± theta, so its alpha =
    1.05 + 0.95 cos (1.2 psi) moves at ∓1.14 sin (1.2 psi) times it; the sine comes from alpha's
    cosine, positive while 1.2 psi < pi, that is while the ear's lateral position is below
    sin (pi/3). No trigonometry: this runs beside the head model's own at every refresh. */
template<class Ear>
HeadSlopes headSlopes (const PassVoice& voice, const PassPoint& point, int64_t d, const Ear& left,
                       const Ear& right) noexcept
{
    const auto& path = voice.path;
    const double speed = d < path.approach ? path.speedApproach : path.speedDeparture;
    const double step = speed * path.direction / voice.sampleRate; // metres per sample along the path
    const double dx = step * path.cosAngle, dy = -step * path.sinAngle;

    const double x = point.x, y = point.y, r = point.r;
    const double thetaRate = (y >= 0.0 ? 1.0 : -1.0) * (y * dx - x * dy) / (r * r);
    const double delayRate =
        (1.0 + std::abs (y) / r) * headRadius / speedOfSound * voice.sampleRate * thetaRate;

    HeadSlopes slopes;
    // theta has the sign of x: a source on the right (theta > 0) delays the left ear.
    if (x > 0.0)
        slopes.itdLeft = delayRate;
    else if (x < 0.0)
        slopes.itdRight = -delayRate;

    auto sineOfTurn = [] (double alpha, bool belowPi)
    {
        const double c = (alpha - 1.05) / 0.95;
        const double s = std::sqrt (std::max (1.0 - c * c, 0.0));
        return belowPi ? s : -s;
    };
    constexpr double sinPiThirds = 0.86602540378443865;
    const double lateral = x / r;
    slopes.alphaLeft = -1.14 * sineOfTurn (left.shadowAlpha, lateral < sinPiThirds) * thetaRate;
    slopes.alphaRight = 1.14 * sineOfTurn (right.shadowAlpha, -lateral < sinPiThirds) * thetaRate;
    return slopes;
}
} // namespace

void PassEngine::updateVoiceFilters (PassVoice& voice, double x, double y, double r, double proximity,
                                     double lateral, bool approaching, bool phones)
{
    setFiltersAt (voice, x, y, r, proximity, lateral, approaching, phones, voice.left, voice.right,
                  voice.rearGain);
}

void aimVoiceFilters (PassVoice& voice, int64_t target, int samples, bool phones) noexcept
{
    // The path is a straight line known from the start, so the next point is known already.
    const auto point = passPointAt (voice.path, target);
    EarTarget left, right;
    double rearGain = 0.0;
    setFiltersAt (voice, point.x, point.y, point.r, point.proximity, point.x / point.r,
                  target < voice.params.approach, phones, left, right, rearGain);

    aimEarFilters (voice.left, left, samples);
    if (phones)
    {
        aimEarFilters (voice.right, right, samples);
        const auto slopes = headSlopes (voice, point, target, left, right);
        auto& l = voice.left;
        auto& rt = voice.right;
        aimSmoothPath (l.itdPath, l.itdSamples, left.itdSamples, slopes.itdLeft, samples);
        aimSmoothPath (rt.itdPath, rt.itdSamples, right.itdSamples, slopes.itdRight, samples);
        aimSmoothPath (l.alphaPath, l.shadowAlpha, left.shadowAlpha, slopes.alphaLeft, samples);
        aimSmoothPath (rt.alphaPath, rt.shadowAlpha, right.shadowAlpha, slopes.alphaRight, samples);
    }
    voice.rearGainStep = (rearGain - voice.rearGain) / samples;
}

void startHeadSlopes (PassVoice& voice, int64_t d) noexcept
{
    const auto slopes = headSlopes (voice, passPointAt (voice.path, d), d, voice.left, voice.right);
    voice.left.itdPath.slope = slopes.itdLeft;
    voice.right.itdPath.slope = slopes.itdRight;
    voice.left.alphaPath.slope = slopes.alphaLeft;
    voice.right.alphaPath.slope = slopes.alphaRight;
}
