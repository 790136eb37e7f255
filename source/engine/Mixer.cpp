#include "PassEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double duckDepth = 0.64518661;        // 1 - 10^(-9/20): -9 dB under a full pass
constexpr double limiterThreshold = 0.70794578; // -3 dBFS
constexpr double limiterKnee = 0.18330516;      // reaches the -1 dBFS ceiling

double towards (double value, double target, double step) noexcept
{
    return target > value ? std::min (value + step, target) : std::max (value - step, target);
}

double softLimit (double e) noexcept
{
    const double magnitude = std::abs (e);
    if (magnitude <= limiterThreshold)
        return e;
    const double bent =
        limiterThreshold + limiterKnee * std::tanh ((magnitude - limiterThreshold) / limiterKnee);
    return e < 0.0 ? -bent : bent;
}
} // namespace

void PassEngine::prepareMixer()
{
    const double fs = sampleRate;
    rampStep10 = 1.0 / (0.01 * fs);
    rampStep20 = 1.0 / (0.02 * fs);
    duckAttack = 1.0 - std::exp (-1.0 / (0.002 * fs));
    duckRelease = 1.0 - std::exp (-1.0 / (0.015 * fs));
    lowHoldOn = false;
    lowHoldHz = -1.0;
}

bool PassEngine::isQuiet (int n) const noexcept
{
    if (sliceAmount != 0.0 || duckLevel != 0.0 || limiterAmount != 0.0)
        return false;

    for (int i = 0; i < n; ++i)
        if ((voiceFlags[(size_t)i] | attackFlags[(size_t)i]) != 0)
            return false;

    return true;
}

void PassEngine::mix (float* left, float* right, int n, const EngineSettings& settings)
{
    const double mixTarget = std::clamp (settings.mix, 0.0, 1.0);
    if (mixSmoothed < 0.0)
        mixSmoothed = mixTarget; // no ramp from nothing after a reset

    if (isQuiet (n))
    {
        // Nothing sounds and every ramp rests at 0: the output is the input, only the Mix ramp
        // moves on.
        for (int i = 0; i < n && mixSmoothed != mixTarget; ++i)
            mixSmoothed = towards (mixSmoothed, mixTarget, rampStep20);
        return;
    }

    const bool sliceMode = settings.blend == BlendMode::slice;
    const bool duckMode = settings.blend == BlendMode::duck;

    for (int i = 0; i < n; ++i)
    {
        const auto index = (size_t)i;
        const bool voiceSounds = voiceFlags[index] != 0;
        const bool attackRuns = attackFlags[index] != 0;

        sliceAmount = towards (sliceAmount, sliceMode && (attackRuns || voiceSounds) ? 1.0 : 0.0, rampStep10);

        const double duckTarget = duckMode ? duckSource[index] * duckDepth : 0.0;
        duckLevel += (duckTarget - duckLevel) * (duckTarget > duckLevel ? duckAttack : duckRelease);
        if (duckTarget == 0.0 && duckLevel < 1e-6)
            duckLevel = 0.0;

        const bool busy = voiceSounds || attackRuns || sliceAmount > 0.0 || duckLevel > 0.0;
        limiterAmount = towards (limiterAmount, busy ? 1.0 : 0.0, rampStep10);

        const double removal = std::min (duckLevel + sliceAmount, 1.0);
        mixSmoothed = towards (mixSmoothed, mixTarget, rampStep20);

        auto mixChannel = [&] (float dry, float wet, float moving) -> float
        {
            // Untouched outside attacks, bit for bit.
            if (removal == 0.0 && wet == 0.0f && limiterAmount == 0.0)
                return dry;

            double e = (double)dry - (double)moving * removal + (double)wet;
            if (limiterAmount > 0.0)
                e += (softLimit (e) - e) * limiterAmount;
            const float effect = (float)e;

            if (mixSmoothed >= 1.0)
                return effect;
            if (mixSmoothed <= 0.0)
                return dry;
            return (float)((double)dry + ((double)effect - (double)dry) * mixSmoothed);
        };

        left[i] = mixChannel (left[i], wetLeft[index], highLeft[index]);
        right[i] = mixChannel (right[i], wetRight[index], highRight[index]);
    }
}
