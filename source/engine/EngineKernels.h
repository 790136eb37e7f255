#pragma once

#include "VectorWidth.h"

#include <cstdint>

#include <array>

class AirGenerator;
struct SvfSection;
struct VoiceLanes;
struct VoiceLaneLines;

/** The engine's per-lane work, compiled once for every vector width this build has
    (EngineKernels.cpp). Each does exactly what the scalar engine does, operation for operation. */
struct EngineKernels
{
    /** The air noise for input samples first .. first + n - 1, whose moving parts are
        moving[0 .. n - 1], written into the air line (length mask + 1, a power of two). */
    void (*airBlock) (AirGenerator& air, const double* moving, float* line, int64_t mask, int64_t first,
                      int n) noexcept;

    /** The first half-band stage of the 4x lines for `count` midpoints, woven between the
        samples they fall between: out[2m] = window[m + pairs - 1] and out[2m + 1] = the sum over
        i = 1 .. pairs, in that order, of taps[i - 1] × (window[m + pairs - i] +
        window[m + pairs - 1 + i]), with pairs = OversampledDelayLine::firstPairs. */
    void (*halfBandStage) (const double* window, const double* taps, double* out, int count) noexcept;

    /** The same for the second stage (OversampledDelayLine::secondPairs), rounded to float. */
    void (*halfBandStageToFloat) (const double* window, const double* taps, float* out, int count) noexcept;

    /** The path values of the first `lanesInUse` lanes at samples 0 .. count - 1 of their chunk,
        the first at engine sample `time`, from their paths, `sinceClosest` and `envelope`; the
        ears' near-field gains only with `phones`. */
    void (*traceVoiceLanes) (VoiceLanes& lanes, double time, int count, int lanesInUse, bool phones) noexcept;

    /** Samples k0 .. k1 - 1 of the lanes' chunk for the voices whose bits are set in `laneBits`,
        all Headphones (`phones`) or all Speakers, among the first `lanesInUse` lanes: their state
        moves on and their outputs are written; other lanes are left alone. */
    void (*renderVoiceLanes) (VoiceLanes& lanes, const VoiceLaneLines& lines, uint32_t laneBits, bool phones,
                              int k0, int k1, int lanesInUse) noexcept;

    /** One channel of the mixer: io[i] = mixedSample (io[i], wet[i], moving[i], removal[i],
        limiter[i], amount[i]) for i = 0 .. n - 1 (MixedSample.h). */
    void (*mixChannel) (float* io, const float* wet, const float* moving, const double* removal,
                        const double* limiter, const double* amount, int n) noexcept;

    /** The Low Hold crossover at rest (no change fading) for input samples first .. first + n - 1
        (left[0 .. n - 1], right[0 .. n - 1]): each channel's removed part into highLeft and
        highRight, the mean of their carried parts into movingMono and the line (length mask + 1,
        a power of two); `sections` as PassEngine::lowHold. */
    void (*splitLowHold) (std::array<SvfSection, 4>& sections, const float* left, const float* right,
                          float* highLeft, float* highRight, double* movingMono, float* line, int64_t mask,
                          int64_t first, int n) noexcept;
};

/** The kernels built for that width, or nullptr (always for `scalar`, which is the plain engine,
    and for widths this build has not compiled). Whether the processor runs them is `canRun`. */
const EngineKernels* vectorKernelsFor (VectorWidth width) noexcept;
