#include "PassEngine.h"
#include "Pi.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lowHoldOffBelow = 20.0;
constexpr double retuneStep = 0.5;                        // smaller moves of the control are ignored
constexpr double butterworthDamping = 1.4142135623730951; // √2: each stage a second-order Butterworth
constexpr double fadeSeconds = 0.01;

void setCrossover (std::array<SvfSection, 4>& sections, double hz, double sampleRate) noexcept
{
    const double cutoff = std::clamp (hz, 10.0, 0.45 * sampleRate);
    const double g = std::tan (maths::pi * cutoff / sampleRate);
    for (auto& section : sections)
        section.setCoefficients (g, butterworthDamping);
}

void clearAll (std::array<SvfSection, 4>& sections) noexcept
{
    for (auto& section : sections)
        section.clear();
}

PassEngine::MovingFrame splitWith (std::array<SvfSection, 4>& sections, bool on, double left,
                                   double right) noexcept
{
    if (!on)
        return {{left, left}, {right, right}};
    return {PassEngine::crossover (sections, 0, left), PassEngine::crossover (sections, 1, right)};
}

PassEngine::MovingPart blend (PassEngine::MovingPart next, PassEngine::MovingPart previous,
                              double previousWeight) noexcept
{
    return {next.carried + (previous.carried - next.carried) * previousWeight,
            next.removed + (previous.removed - next.removed) * previousWeight};
}
} // namespace

void PassEngine::updateLowHold (double hz)
{
    const bool on = hz >= lowHoldOffBelow;

    if (lowHoldHz < 0.0)
    {
        // The first setting since prepare: nothing has been split yet, so there is nothing to
        // fade from.
        clearAll (lowHold);
        lowHoldOn = on;
        lowHoldHz = hz;
        if (on)
            setCrossover (lowHold, hz, sampleRate);
        return;
    }

    // One fade at a time: a control still moving is followed once the running fade is over.
    if (lowHoldFadeLeft > 0)
        return;

    if (on == lowHoldOn && (!on || std::abs (hz - lowHoldHz) < retuneStep))
        return;

    lowHoldFading = lowHold;
    lowHoldFadingOn = lowHoldOn;

    // Switched on, the crossover starts from rest; retuned, it keeps its states, so that the two
    // splits being faded between start out alike.
    if (on && !lowHoldOn)
        clearAll (lowHold);
    lowHoldOn = on;
    lowHoldHz = hz;
    if (on)
        setCrossover (lowHold, hz, sampleRate);

    lowHoldFadeLength = std::max (1, (int)std::lround (fadeSeconds * sampleRate));
    lowHoldFadeLeft = lowHoldFadeLength;
}

PassEngine::MovingFrame PassEngine::splitWhileFading (double left, double right) noexcept
{
    const auto next = splitWith (lowHold, lowHoldOn, left, right);
    const auto previous = splitWith (lowHoldFading, lowHoldFadingOn, left, right);

    // The old split's weight follows a quintic smoothstep of the share still to go, which starts
    // and ends with neither slope nor curvature: a straight or cosine fade of a low tone still
    // reads well above the noise floor of the float output past 9 kHz. On the fade's last sample
    // the weight is exactly 0: the new split alone.
    --lowHoldFadeLeft;
    const double s = (double)lowHoldFadeLeft / (double)lowHoldFadeLength;
    const double previousWeight = s * s * s * (s * (6.0 * s - 15.0) + 10.0);

    if (lowHoldFadeLeft == 0)
        clearAll (lowHoldFading);

    return {blend (next.left, previous.left, previousWeight),
            blend (next.right, previous.right, previousWeight)};
}

void PassEngine::resetLowHold() noexcept
{
    clearAll (lowHold);
    clearAll (lowHoldFading);
    lowHoldFadeLeft = 0;
}
