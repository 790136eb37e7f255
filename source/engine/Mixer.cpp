#include "MixedSample.h"
#include "PassEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double duckDepth = 0.64518661; // 1 - 10^(-9/20): -9 dB under a full pass

double towards (double value, double target, double step) noexcept
{
    return target > value ? std::min (value + step, target) : std::max (value - step, target);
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

    // The ramps first, each sample's from the one before; then the channels, whose samples are
    // independent of each other and run in vector lanes.
    for (int i = 0; i < n; ++i)
    {
        const auto index = (size_t)i;
        const bool voiceSounds = voiceFlags[index] != 0;
        const bool attackRuns = attackFlags[index] != 0;

        sliceAmount = towards (sliceAmount, sliceMode && (attackRuns || voiceSounds) ? 1.0 : 0.0, rampStep10);

        // Outside Duck a follower at rest stays exactly at 0.
        if (duckMode || duckLevel != 0.0)
        {
            const double duckTarget = duckMode ? duckSource[index] * duckDepth : 0.0;
            duckLevel += (duckTarget - duckLevel) * (duckTarget > duckLevel ? duckAttack : duckRelease);
            if (duckTarget == 0.0 && duckLevel < 1e-6)
                duckLevel = 0.0;
        }

        const bool busy = voiceSounds || attackRuns || sliceAmount > 0.0 || duckLevel > 0.0;
        limiterAmount = towards (limiterAmount, busy ? 1.0 : 0.0, rampStep10);
        mixSmoothed = towards (mixSmoothed, mixTarget, rampStep20);

        mixRemoval[index] = std::min (duckLevel + sliceAmount, 1.0);
        mixLimiter[index] = limiterAmount;
        mixAmount[index] = mixSmoothed;
    }

    const double *removal = mixRemoval.data(), *limiter = mixLimiter.data(), *amount = mixAmount.data();
    if (kernels != nullptr)
    {
        kernels->mixChannel (left, wetLeft.data(), highLeft.data(), removal, limiter, amount, n);
        kernels->mixChannel (right, wetRight.data(), highRight.data(), removal, limiter, amount, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const auto index = (size_t)i;
        left[i] = mixedSample (left[i], wetLeft[index], highLeft[index], removal[i], limiter[i], amount[i]);
        right[i] =
            mixedSample (right[i], wetRight[index], highRight[index], removal[i], limiter[i], amount[i]);
    }
}
