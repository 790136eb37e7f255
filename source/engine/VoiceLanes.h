#pragma once

#include "PassRecords.h"

#include <cstddef>
#include <cstdint>

/** The per-sample state of the sounding voices laid out lane by lane, one lane per voice slot,
    for the vector widths to run all voices in one go. A voice's state lives in its PassVoice;
    it is copied into its lane for a stretch of samples and back out afterwards, and out and in
    again around the work done one voice at a time (the filter settings worked out every 16
    samples). */
struct VoiceLanes
{
    static constexpr int lanes = 8;  // one per voice slot
    static constexpr int chunk = 16; // samples whose path values are worked out at a time

    /** The fields of one ear that change from sample to sample or set how they change. */
    enum EarField : int
    {
        sourceA1,
        sourceA2,
        sourceA3,
        sourceK,
        sourceIc1,
        sourceIc2,
        sourceBand,
        sourceLow,
        airA1,
        airA2,
        airA3,
        airK,
        airIc1,
        airIc2,
        airBand,
        airLow,
        shadowB0,
        shadowB1,
        shadowA1,
        shadowState,
        smoothCoef,
        smoothState,
        itdSamples,
        rearShelf,
        rearShelfStep,
        sourceA1Step,
        sourceA2Step,
        sourceA3Step,
        itdDiff1,
        itdDiff2,
        itdDiff3,
        alphaDiff1,
        alphaDiff2,
        alphaDiff3,
        shadowAlpha,
        shadowScale,
        shadowOffset,
        numEarFields
    };

    alignas (64) double ear[2][numEarFields][lanes]{};
    alignas (64) double rearGain[lanes]{};
    alignas (64) double rearGainStep[lanes]{};

    // Each lane's pass: its path, fixed for its life (see PassPath and PassVoice).
    alignas (64) double pathRate[lanes]{};
    alignas (64) double speedApproach[lanes]{};
    alignas (64) double speedDeparture[lanes]{};
    alignas (64) double direction[lanes]{};
    alignas (64) double cosAngle[lanes]{};
    alignas (64) double sinAngle[lanes]{};
    alignas (64) double distance[lanes]{};
    alignas (64) double dopplerApproach[lanes]{};
    alignas (64) double dopplerDeparture[lanes]{};
    alignas (64) double voiceRate[lanes]{};
    alignas (64) double gain[lanes]{};
    alignas (64) double air[lanes]{};

    // For the chunk: pass samples from the closest point to the chunk's first sample, and the
    // envelope at each sample (worked out one voice at a time: it has branches and cosines).
    alignas (64) double sinceClosest[lanes]{};
    alignas (64) double envelope[chunk][lanes]{};

    // What the path gives each lane at sample k of the chunk (as PassRun::trace).
    alignas (64) double x[chunk][lanes]{};
    alignas (64) double y[chunk][lanes]{};
    alignas (64) double r[chunk][lanes]{};
    alignas (64) double proximity[chunk][lanes]{};
    alignas (64) double lateral[chunk][lanes]{};
    alignas (64) double level[chunk][lanes]{};
    alignas (64) float duckLevel[chunk][lanes]{};
    alignas (64) double readPosition[chunk][lanes]{};
    alignas (64) double sourceGain[chunk][lanes]{};
    alignas (64) double airGain[chunk][lanes]{};
    alignas (64) double norm[chunk][lanes]{};
    alignas (64) double gainLeft[chunk][lanes]{};
    alignas (64) double gainRight[chunk][lanes]{};
    alignas (64) double panLeft[chunk][lanes]{};  // speakers: cos of the pan angle
    alignas (64) double panRight[chunk][lanes]{}; // and its sine

    // What each lane adds to the two channels at sample k, before it is rounded to float.
    alignas (64) double outLeft[chunk][lanes]{};
    alignas (64) double outRight[chunk][lanes]{};

    /** Gives lane `lane` the path of the voice's pass. */
    void takePath (const PassVoice& voice, int lane) noexcept;

    /** Copies a voice's state into lane `lane`, and back. */
    void gather (const PassVoice& voice, int lane) noexcept;
    void scatter (PassVoice& voice, int lane) noexcept;

    /** scatter and gather for a refresh point after a pass's first sample: only the fields it
        reads or writes. */
    void scatterRamps (PassVoice& voice, int lane) noexcept;
    void gatherRamps (const PassVoice& voice, int lane) noexcept;
};

/** The two 4x lines the lanes read, which share one length. */
struct VoiceLaneLines
{
    const float* source = nullptr;
    const float* air = nullptr;
    int32_t mask = 0;
};
