#pragma once

#include "TempoRange.h"
#include "VelnProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>

/** What must hold after every block, whatever the host did: shared by the torture test and the
    fuzzers. Each check returns an empty string when it holds, else what went wrong. */
namespace invariants
{
/** The farthest a pass can be from the head: the largest closest distance (Distance 100 cm,
    5/3 of it for Whirlwind, +10 % variation) times √10, where each path starts and ends. */
inline constexpr double farthestPass = 1.0 * 5.0 / 3.0 * 1.1 * 3.16227766016838 + 1e-3;

inline std::string checkPublishedValues (const VelnProcessor& p)
{
    for (const auto& published : p.passView)
    {
        const auto v = published.load();
        if (!std::isfinite (v.x) || !std::isfinite (v.y) || std::abs (v.x) > farthestPass ||
            std::abs (v.y) > farthestPass)
            return "pass position out of range: " + std::to_string (v.x) + ", " + std::to_string (v.y);
        if (!(v.level >= 0.0f && v.level <= 1.0f))
            return "pass level out of range: " + std::to_string (v.level);
        if (!(v.id >= 0.0f && v.id < 16777216.0f) || std::floor (v.id) < v.id)
            return "pass id out of range: " + std::to_string (v.id);
    }

    if (p.attackActive.load() > 1 || p.hostSync.load() > 1)
        return "a published flag is neither 0 nor 1";

    const double tempo = p.displayTempo.load();
    if (!(tempo >= TempoRange::lowestBpm && tempo <= TempoRange::highestBpm))
        return "published tempo out of range: " + std::to_string (tempo);

    return {};
}

/** What the processor hands the engine for an input sample: non-finite samples silenced, samples
    beyond +200 dBFS clipped there, everything else exactly as it came. */
inline float engineInput (float x)
{
    return std::isfinite (x) ? std::clamp (x, -1.0e10f, 1.0e10f) : 0.0f;
}

/** The soft limiter's ceiling, -1 dBFS: the effect never exceeds it while the limiter is fully
    engaged. */
inline constexpr double limiterCeiling = 0.89125094;

/** True when the limiter was fully engaged at the start of a block and an attack ran throughout
    it. The attack keeps the limiter's target at 1 for every sample, so the effect stayed under the
    ceiling, and each output sample, lying between its dry sample and the effect, obeys
    |out| <= max(|dry|, ceiling). `before` is the engine as it was before the block. */
struct LimiterWatch
{
    explicit LimiterWatch (const PassEngine& engine)
        : engaged (engine.limiterAmount >= 1.0 && engine.attackFlag)
        , attack (engine.attackCounter)
    {
    }

    bool heldThroughout (const PassEngine& engine) const
    {
        return engaged && engine.attackFlag && engine.attackCounter == attack;
    }

    static bool withinCeiling (float dry, float out)
    {
        return std::abs ((double)out) <= std::max ((double)std::abs (dry), limiterCeiling) + 1e-6;
    }

    const bool engaged;
    const int attack;
};

/** A bound on every output sample from the peak of the input since the last reset: what the
    output can reach while the limiter is not (or not yet fully) engaged, during its 10 ms fades
    and while a pass sounds on after its attack. The effect is then the dry sample, less at most
    all of its moving part, plus the passes; a pass of the loudest settings has a peak gain of
      9.02  level: +6 dB Intensity, +3.1 dB for velocity 127, +1 dB variation, +9 dB Slice make-up
    x 2.30  the moving part: the input less its Low Hold part (the crossover's L1 norm is 1.30)
    x 1.25  the cubic delay-line read
    x 2.04  the distance low-pass (its L1 norm at a cutoff near Nyquist)
    x 2.85  the head shadow (its L1 norm for +6 dB at high frequencies)
    = about 151 for its sound. Its air noise, made from the input's own band levels, is counted at
    the same gain again, and two passes can overlap while the limiter fades in. */
inline double outputBound (double inputPeak)
{
    constexpr double passSound = 9.02 * 2.30 * 1.25 * 2.04 * 2.85;
    constexpr double passes = 2.0, soundAndAir = 2.0;
    return std::max (inputPeak, limiterCeiling) + 2.30 * inputPeak +
           passes * soundAndAir * passSound * inputPeak;
}

/** Every parameter's value is finite and inside its range. */
inline std::string checkParameterValues (VelnProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const float normalised = ranged->getValue();
        const auto range = ranged->getNormalisableRange();
        const float raw = p.parameters.getRawParameterValue (ranged->paramID)->load();
        if (!(normalised >= 0.0f && normalised <= 1.0f) || !(raw >= range.start && raw <= range.end))
            return (ranged->paramID + " out of range: " + juce::String (raw)).toStdString();
    }
    return {};
}
} // namespace invariants
