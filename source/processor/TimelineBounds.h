#pragma once

/** The farthest beat position (quarter notes from the start of the host's timeline, either way)
    that the processor takes from a host: nearly 2,000 years at the fastest tempo we follow. A
    position beyond it is a host fault, and the grid and bar arithmetic would overflow on it. */
inline constexpr double largestBeatPosition = 1.0e12;
