#pragma once

#include "PassRecords.h"

#include <cstdint>
#include <vector>

/** One launched pass, as the render played it. */
struct TracedPass
{
    int32_t serial = 0;
    int voiceSlot = 0;   // the engine voice that played it: passes in one slot never overlap
    int64_t start = 0;   // render sample of its first sample
    int64_t closest = 0; // render sample of its closest point
    PassParams params;
    PassPath path;
};

/** A stretch of the render, in samples: [begin, end). */
struct SampleSpan
{
    int64_t begin = 0, end = 0;
};

/** What a render did with its passes, gathered block by block while it ran. */
struct RenderTrace
{
    double sampleRate = 48000.0;
    double firstBeat = 0.0; // the engine's beat position at the first sample
    double bpm = 120.0;     // the engine's tempo
    int32_t attacks = 0;
    int32_t uncaptured = 0; // launched passes whose voice was reused before they could be read
    std::vector<TracedPass> passes;
    std::vector<SampleSpan> attackSpans;
};
