#include "PassEngine.h"
#include "PassGeometry.h"
#include "Pi.h"
#include "SplitMix64.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

double degrees (double value) noexcept
{
    return value * maths::pi / 180.0;
}
} // namespace

double PassEngine::passSeconds (AttackType attack, double length, double stepSeconds)
{
    double v = length * stepSeconds;
    if (attack == AttackType::graze)
        v *= 1.4;
    return std::clamp (v, 0.03, 0.3);
}

PassParams PassEngine::makePass (int64_t gridSample, double stepSeconds, const EngineSettings& settings)
{
    PassParams p;

    const double passLen = passSeconds (currentAttack, settings.length, stepSeconds);
    p.approach = (int32_t)std::max<int64_t> (
        1, std::llround ((0.5 + 0.3 * settings.sharpness) * passLen * sampleRate));
    const int64_t total = std::llround (passLen * sampleRate);
    p.departure = (int32_t)std::max<int64_t> (1, total - p.approach);
    p.gridSample = gridSample;

    // The variation depends only on which attack and which pass of it this is, so it repeats
    // exactly after a reset.
    SplitMix64 random{((uint64_t)(uint32_t)attackCounter << 32) ^ (uint64_t)(uint32_t)passCount};
    const double u0 = random.nextUnit(); // distance
    const double u1 = random.nextUnit(); // angle
    const double u2 = random.nextUnit(); // level
    const double u3 = random.nextUnit(); // Doppler depth

    const int passNo = passCount;
    const int alternating = passNo % 2 == 0 ? 1 : -1;
    double closest = settings.distance;
    double baseAngle = 0.0;

    if (currentAttack == AttackType::whirlwind)
    {
        // Eight straight passes, each tangent to a circle, make one turn around the head.
        closest = settings.distance * 5.0 / 3.0;
        baseAngle = (passNo % 8) * 45.0;
        p.direction = 1;
    }
    else if (currentAttack == AttackType::graze)
    {
        // Front to back along the right ear, then along the left.
        closest = std::max (settings.distance * 0.5, 0.12);
        p.direction = alternating;
        baseAngle = alternating * 90.0;
    }
    else
    {
        p.direction = alternating;
    }

    p.distance = (0.9 + 0.2 * u0) * closest;
    p.angle = degrees (baseAngle + 16.0 * u1 - 8.0);
    p.doppler = settings.doppler > 0.0 ? std::max (0.0, settings.doppler + 0.8 * u3 - 0.4) : 0.0;
    p.sharpness = settings.sharpness;
    p.colour = settings.colour;
    p.output = settings.output;
    p.air = std::clamp (settings.air, 0.0, 1.0);

    const double velocityDb = 30.0 * std::log10 (std::max ((double)currentIntensity * 127.0 / 100.0, 0.05));
    const double db = velocityDb + settings.intensityDb + 2.0 * u2 - 1.0;
    p.gain = std::pow (10.0, db / 20.0);

    if (settings.blend == BlendMode::slice)
    {
        // Slice removes the sound it replaces, so the pass must be at least as loud as that
        // sound over the time it takes.
        const double window = std::max (std::min (1.25 * passLen, stepSeconds), 0.001);
        const auto path = computePath (p, sampleRate);
        fadeCosines.holdLengths (path);

        // Every fourth sample's term, a run at a time in loops of one kind each, which the
        // compiler spreads over vector lanes; then their sum in the order of the samples.
        constexpr int run = 64;
        std::array<double, run> proximity, envelope, term;
        double sum = 0.0;
        for (int64_t runStart = 0; runStart < path.total; runStart += 4 * run)
        {
            const int count = (int)std::min<int64_t> (run, (path.total - runStart + 3) / 4);
            // Whole numbers, exact in a double: the same offsets as converted one by one.
            const double firstSinceClosest = (double)(runStart - path.approach);
            for (int j = 0; j < count; ++j)
                proximity[(size_t)j] =
                    passPointSinceClosest (path, firstSinceClosest + (double)(4 * j)).proximity;
            for (int j = 0; j < count; ++j)
                envelope[(size_t)j] = passEnvelope (path, runStart + 4 * j, fadeCosines);
            for (int j = 0; j < count; ++j)
            {
                const double q = proximity[(size_t)j], e = envelope[(size_t)j];
                const double source = distanceLaw (q) * e;
                const double airPart = p.air * q * q * e;
                term[(size_t)j] = (source * source + airPart * airPart) * 4.0;
            }
            for (int j = 0; j < count; ++j)
                sum += term[(size_t)j];
        }

        const double rms = std::sqrt (sum * 0.5 / (window * sampleRate));
        const double boost = std::clamp (1.0 / std::max (1e-6, rms * p.gain), 1.0, 2.81838293);
        p.gain *= boost;
    }

    return p;
}

PassPath PassEngine::computePath (const PassParams& params, double sampleRate)
{
    PassPath path;
    path.sampleRate = sampleRate;
    path.distance = params.distance;
    path.sinAngle = std::sin (params.angle);
    path.cosAngle = std::cos (params.angle);
    path.direction = (double)params.direction;

    // The source covers 3D before and 3D after the closest point: a short approach is a fast one.
    path.speedApproach = 3.0 * params.distance / (params.approach / sampleRate);
    path.speedDeparture = 3.0 * params.distance / (params.departure / sampleRate);
    path.approach = params.approach;
    path.total = params.approach + params.departure;
    path.fadeIn = std::max (1, (int32_t)(0.35 * params.approach));

    const double fadeOutSeconds =
        (1.0 - params.sharpness) * 0.6 * params.departure / sampleRate + params.sharpness * 0.004;
    path.fadeOut = std::clamp ((int32_t)(fadeOutSeconds * sampleRate), 1, params.departure);
    return path;
}

void PassEngine::startVoice (PassVoice& voice, int32_t serial, int64_t gridSample, double stepSeconds,
                             const EngineSettings& settings)
{
    voice.params = makePass (gridSample, stepSeconds, settings);
    voice.sampleRate = sampleRate;
    voice.serial = serial;
    voice.path = computePath (voice.params, sampleRate);
    voice.passStart = gridSample - voice.params.approach;

    // The scheduler launches a pass in the sub-block that starts at sampleCounter; a pass whose
    // start lies before it is already under way and must not enter at full level.
    if (const int64_t alreadyGone = sampleCounter - voice.passStart; alreadyGone > 0)
    {
        voice.path.lateStart = alreadyGone;
        voice.path.lateFade = lateFadeSamples (sampleRate);
    }
    fadeCosines.holdLengths (voice.path);

    // Delay-rate factors that give a pitch ratio of exactly 2^(doppler/12) at the start of the
    // pass and a slightly deeper fall at its end. c is the share of the speed that points at
    // the head at either end of the path.
    const double d = voice.params.distance;
    const double c = 3.0 * d / std::hypot (3.0 * d, d);
    const double doppler = voice.params.doppler;
    voice.dopplerApproach =
        (std::pow (2.0, doppler / 12.0) - 1.0) * speedOfSound / (c * voice.path.speedApproach);
    voice.dopplerDeparture = (1.0 - std::pow (2.0, -(1.0 + 0.5 * voice.params.sharpness) * doppler / 12.0)) *
                             speedOfSound / (c * voice.path.speedDeparture);

    const double colour = voice.params.colour;
    voice.lowpassMax = 18000.0 - 12000.0 * colour;
    voice.lowpassMin = 3000.0 - 1800.0 * colour;
    voice.airBase = 3500.0 * std::pow (1.0 / 7.0, colour);

    for (auto* ear : {&voice.left, &voice.right})
    {
        ear->sourceLowpass.clear();
        ear->airBandpass.clear();
        ear->shadowState = 0.0;
        ear->smoothState = 0.0;
        ear->smoothCoef = std::exp (-2.0 * maths::pi * 3000.0 / sampleRate);
        ear->itdSamples = 0.0;
        ear->rearShelf = 1.0;
    }

    voice.rearGain = 1.0;
    voice.viewX = voice.viewY = voice.viewLevel = 0.0;
    voice.viewId = 0;
    voice.active = true;
    voice.filtersPending = true;
}
