#include "PassEngine.h"
#include "PassGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double shadowCorner = 7840.0; // 2 × speed of sound / head radius, rad/s
constexpr double butterworthQ = 0.70710678;
constexpr double airQ = 0.72;

/** Spherical-head shadow for one ear: unity at low frequencies, alpha at high ones, as the
    bilinear transform of (1 + alpha s / K) / (1 + s / K). psi is the angle between the source
    and the ear's axis. */
void setHeadShadow (EarChain& ear, double psi, double sampleRate) noexcept
{
    const double alpha = 1.05 + 0.95 * std::cos (1.2 * psi);
    const double f = 2.0 * sampleRate;
    ear.shadowB0 = (alpha * f + shadowCorner) / (f + shadowCorner);
    ear.shadowB1 = (shadowCorner - alpha * f) / (f + shadowCorner);
    ear.shadowA1 = (shadowCorner - f) / (f + shadowCorner);
}
} // namespace

void PassEngine::updateVoiceFilters (PassVoice& voice, double x, double y, double r, double proximity,
                                     double lateral, bool approaching, bool phones)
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

    const double behind = std::max (-y / r, 0.0);
    const double shelf = std::pow (10.0, -6.0 * behind / 20.0);
    voice.rearGain = std::pow (10.0, -2.0 * behind / 20.0);

    const double fs = voice.sampleRate;

    if (phones)
    {
        // Woodworth's interaural delay: the far ear hears the source later.
        const double theta = std::asin (std::clamp (lateral, -1.0, 1.0));
        const double itd = (std::abs (theta) + std::sin (std::abs (theta))) * headRadius / speedOfSound * fs;
        voice.left.itdSamples = theta > 0.0 ? itd : 0.0;
        voice.right.itdSamples = theta < 0.0 ? itd : 0.0;

        for (auto* ear : {&voice.left, &voice.right})
        {
            ear->sourceLowpass.setSvf (sourceCutoff, butterworthQ, fs);
            ear->airBandpass.setSvf (airCentre, airQ, fs);
            ear->rearShelf = shelf;
        }

        setHeadShadow (voice.left, std::acos (std::clamp (-lateral, -1.0, 1.0)), fs);
        setHeadShadow (voice.right, std::acos (std::clamp (lateral, -1.0, 1.0)), fs);
    }
    else
    {
        voice.left.sourceLowpass.setSvf (sourceCutoff, butterworthQ, fs);
        voice.left.airBandpass.setSvf (airCentre, airQ, fs);
        voice.left.itdSamples = 0.0;
        voice.left.rearShelf = shelf;
    }
}
