#pragma once

#include <array>
#include <cstddef>

/** A bank of state-variable filter sections with the same formulas as `SvfSection`, stored field
    by field so that a loop over the sections runs on vector registers. Section i of a bank gives
    bit for bit what an `SvfSection` with the same coefficients gives. */
template<std::size_t N>
struct SvfBank
{
    std::array<double, N> a1{}, a2{}, a3{}, k{};
    std::array<double, N> ic1eq{}, ic2eq{}, band{}, low{};

    void setCoefficients (std::size_t i, double g, double damping) noexcept
    {
        k[i] = damping;
        a1[i] = 1.0 / (1.0 + g * (g + damping));
        a2[i] = g * a1[i];
        a3[i] = g * a2[i];
    }

    void step (std::size_t i, double u) noexcept
    {
        const double w = u - ic2eq[i];
        band[i] = a1[i] * ic1eq[i] + a2[i] * w;
        low[i] = ic2eq[i] + a2[i] * ic1eq[i] + a3[i] * w;
        ic1eq[i] = 2.0 * band[i] - ic1eq[i];
        ic2eq[i] = 2.0 * low[i] - ic2eq[i];
    }

    double bandPass (std::size_t i) const noexcept { return k[i] * band[i]; }

    void clear() noexcept
    {
        ic1eq.fill (0.0);
        ic2eq.fill (0.0);
        band.fill (0.0);
        low.fill (0.0);
    }
};
