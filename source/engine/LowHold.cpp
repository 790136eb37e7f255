#include "PassEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lowHoldOffBelow = 20.0;
constexpr double retuneStep = 0.5; // smaller moves of the control are ignored
constexpr double stage1Damping = 1.8477590655217213;
constexpr double stage2Damping = 0.7653668675866948;
} // namespace

void PassEngine::updateLowHold (double hz)
{
    const bool on = hz >= lowHoldOffBelow;

    if (on == lowHoldOn)
    {
        if (!on || std::abs (hz - lowHoldHz) < retuneStep)
            return;

        lowHoldHz = hz; // retune with the states kept, so the split does not click
    }
    else
    {
        for (auto& section : lowHold)
            section.clear();
        lowHoldHz = hz;
        lowHoldOn = on;
        if (!on)
            return;
    }

    // Fourth-order Butterworth low-pass as two sections at the same cutoff.
    const double cutoff = std::clamp (hz, 10.0, 0.45 * sampleRate);
    const double g = std::tan (3.14159265358979323846 * cutoff / sampleRate);
    for (int channel = 0; channel < 2; ++channel)
    {
        lowHold[(size_t)(2 * channel)].setCoefficients (g, stage1Damping);
        lowHold[(size_t)(2 * channel + 1)].setCoefficients (g, stage2Damping);
    }
}
