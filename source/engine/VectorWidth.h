#pragma once

#include <cstdint>
#include <vector>

/** How many lanes of doubles the engine's per-lane work runs on. `scalar` is the engine written
    sample by sample, one value at a time; every other width runs the same arithmetic in the
    same order on vector registers and gives the same output bit for bit. */
enum class VectorWidth : uint8_t
{
    scalar, // one value at a time
    sse4,   // 128-bit registers, two doubles
    avx2,   // 256-bit registers, four doubles
    avx512, // 512-bit registers, eight doubles
    neon    // 128-bit registers on ARM, two doubles
};

/** "scalar", "SSE4", "AVX2", "AVX-512" or "NEON". */
const char* vectorWidthName (VectorWidth width) noexcept;

/** Doubles per register at that width. */
int lanesOf (VectorWidth width) noexcept;

/** Whether this build has the width and this processor (and its operating system) runs it. */
bool canRun (VectorWidth width) noexcept;

/** The widths this build has and this processor runs, scalar first, narrowest to widest. */
std::vector<VectorWidth> runnableVectorWidths();

/** The widest of those: what an engine uses unless told otherwise. */
VectorWidth widestVectorWidth() noexcept;
