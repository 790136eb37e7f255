#pragma once

#include <cstdint>

/** The small deterministic generator behind the random variation of passes. */
struct SplitMix64
{
    uint64_t state = 0;

    uint64_t next() noexcept
    {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /** Uniform in [0, 1) from the top 53 bits. */
    double nextUnit() noexcept { return (double)(next() >> 11) * 0x1.0p-53; }
};
