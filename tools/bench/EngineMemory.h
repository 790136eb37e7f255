#pragma once

#include <cstddef>

/** The bytes one prepared PassEngine holds, by where they go. */
struct EngineMemory
{
    std::size_t object = 0;           // sizeof (PassEngine): voices, filters and state live in it
    std::size_t delayLines = 0;       // the source and air lines at the sample rate
    std::size_t oversampledLines = 0; // both lines again at four times the rate
    std::size_t oversamplingWork = 0; // the 4x lines' private run buffers: estimated, see below
    std::size_t blockBuffers = 0;     // one sub-block's scratch
    std::size_t fadeTables = 0;       // the passes' fade cosines, remembered
    std::size_t heapInUse = 0;        // what malloc handed out for it, object included: the check

    std::size_t total() const noexcept
    {
        return object + delayLines + oversampledLines + oversamplingWork + blockBuffers + fadeTables;
    }
};

/** Builds and prepares an engine on the heap and counts what it holds. Every vector is counted
    by its capacity except the 4x lines' run buffers, which are private: those are taken at the
    sizes OversampledDelayLine::prepare gives them today. `heapInUse` is malloc's own count of
    what the engine took, so a buffer the estimate misses, or one that changes size, shows as a
    difference between it and the total. malloc's count is good to about a kilobyte: it adds a
    few bytes per allocation, and counts the freed chunks it keeps aside for reuse as in use. */
EngineMemory measureEngineMemory (double sampleRate, int blockSize);
