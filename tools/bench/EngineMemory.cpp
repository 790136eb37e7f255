#include "EngineMemory.h"

#include "PassEngine.h"

#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
template<typename T>
std::size_t bytesOf (const std::vector<T>& buffer) noexcept
{
    return buffer.capacity() * sizeof (T);
}

/** The run buffers OversampledDelayLine::prepare sizes for sub-blocks of up to `maxBlock`: the
    input run and the 2x run (doubles, each with its filter's history), one stage's midpoints
    (doubles) and a sub-block at 4x (floats). */
std::size_t oversamplingWorkBytes (int maxBlock) noexcept
{
    using Line = OversampledDelayLine;
    const auto block = (std::size_t)maxBlock;
    const std::size_t doubles =
        (2 * Line::firstPairs - 1 + block) + (2 * Line::secondPairs - 1 + 2 * block) + 2 * block;
    const std::size_t floats = Line::factor * block;
    return doubles * sizeof (double) + floats * sizeof (float);
}

std::size_t heapInUse() noexcept
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd; // the arena's chunks in use, and the mapped ones
}
} // namespace

EngineMemory measureEngineMemory (double sampleRate, int blockSize)
{
    const auto before = heapInUse();
    auto engine = std::make_unique<PassEngine>();
    engine->prepare (sampleRate, blockSize);

    EngineMemory memory;
    memory.heapInUse = heapInUse() - before;
    memory.object = sizeof (PassEngine);
    memory.delayLines = bytesOf (engine->sourceLine) + bytesOf (engine->airLine);
    memory.oversampledLines =
        bytesOf (engine->sourceOversampled.samples) + bytesOf (engine->airOversampled.samples);
    memory.oversamplingWork = 2 * oversamplingWorkBytes (engine->maxBlock);
    memory.blockBuffers =
        bytesOf (engine->movingMono) + bytesOf (engine->highLeft) + bytesOf (engine->highRight) +
        bytesOf (engine->wetLeft) + bytesOf (engine->wetRight) + bytesOf (engine->duckSource) +
        bytesOf (engine->mixRemoval) + bytesOf (engine->mixLimiter) + bytesOf (engine->mixAmount) +
        bytesOf (engine->voiceFlags) + bytesOf (engine->attackFlags);
    memory.fadeTables = engine->fadeCosines.bytes();
    return memory;
}
