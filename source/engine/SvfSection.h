#pragma once

#include "Pi.h"

#include <algorithm>
#include <cmath>

/** The coefficients of a state-variable filter section: all a setting changes. */
struct SvfCoefficients
{
    double a1 = 0.0, a2 = 0.0, a3 = 0.0, k = 0.0;

    /** Sets the coefficients from a gain g = tan (π f / fs) and damping k. */
    void setCoefficients (double g, double damping) noexcept
    {
        k = damping;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    /** Cutoff f in Hz (clamped to 10 Hz .. 0.45 fs), quality q, sample rate fs. */
    void setSvf (double f, double q, double fs) noexcept
    {
        const double clamped = std::clamp (f, 10.0, 0.45 * fs);
        setCoefficients (std::tan (maths::pi * clamped / fs), 1.0 / q);
    }
};

/** Trapezoidal-integrated state-variable filter section, the building block of every engine
    filter. `low` is the low-pass output, k × `band` the unity-gain band-pass output. */
struct SvfSection : SvfCoefficients
{
    double ic1eq = 0.0, ic2eq = 0.0, band = 0.0, low = 0.0;

    void step (double u) noexcept
    {
        const double w = u - ic2eq;
        band = a1 * ic1eq + a2 * w;
        low = ic2eq + a2 * ic1eq + a3 * w;
        ic1eq = 2.0 * band - ic1eq;
        ic2eq = 2.0 * low - ic2eq;
    }

    double bandPass() const noexcept { return k * band; }

    void clear() noexcept { ic1eq = ic2eq = band = low = 0.0; }
};
