#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** A block of white noise at -12 dBFS peak from a fixed seed: the same input on every run, so
    that two runs, and two engines within one run, render the same sound. */
inline std::vector<float> benchNoise (uint32_t seed, int length)
{
    std::vector<float> out ((std::size_t)length);
    for (auto& v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.25f * ((float)(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}
