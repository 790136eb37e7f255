/*
 * Replaces the global allocation operators with counting ones and uses them to check that
 * rendering audio allocates nothing. The replacements serve the whole test program, but they count
 * only while an AllocationCounter exists. The first test proves that the counter works, without
 * which a count of zero in the second would mean little.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> countingAllocations{false};
std::atomic<int> allocations{0};

void* allocate (std::size_t size)
{
    if (countingAllocations.load())
        allocations.fetch_add (1);
    // malloc may return null for a size of 0, which would look like a failure, so one byte is
    // requested instead.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

/** Counts the allocations made while it exists. */
struct AllocationCounter
{
    // The count is shared and starts again from zero here, so two counters must not overlap.
    AllocationCounter()
    {
        allocations = 0;
        countingAllocations = true;
    }
    ~AllocationCounter() { countingAllocations = false; }
    int count() const { return allocations.load(); }
};

// A compiler may drop a new and delete pair whose result is unused; storing the pointer outside
// the test makes that less likely.
std::vector<float>* allocationSink = nullptr;
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

TEST (EngineAllocation, TheCounterSeesAnAllocation)
{
    AllocationCounter counter;
    allocationSink = new std::vector<float> (16);
    delete allocationSink;
    EXPECT_GT (counter.count(), 0);
}

TEST (EngineAllocation, RenderNeverAllocates)
{
    constexpr int blockSize = 256;
    PassEngine engine;
    engine.prepare (48000.0, blockSize);

    auto left = testNoise (blockSize, 51), right = testNoise (blockSize, 52);
    const AttackEvent events[] = {{10, true, AttackType::whirlwind, 1.0f},
                                  {20, false, AttackType::fromParameter, 0.0f},
                                  {30, true, AttackType::shuriken, 0.5f}};

    EngineSettings settings;
    settings.output = OutputMode::headphones;
    settings.air = 1.0;
    settings.lowHoldHz = 120.0;
    settings.rateBeats = 0.125;

    // Created after the buffers, settings and prepare, whose allocations are allowed.
    AllocationCounter counter;
    int passesSeen = 0;
    for (int block = 0; block < 400; ++block)
    {
        TransportInfo transport;
        transport.synced = true;
        transport.ppqPosition = block * blockSize / 24000.0;
        // The output changes every 100 blocks and the blend every 50, so the 400 blocks cover all
        // six pairs.
        settings.output = (OutputMode)((block / 100) % 2);
        settings.blend = (BlendMode)((block / 50) % 3);
        // Block 0 starts and ends an attack; block 100 starts one that is held to the end.
        const int numEvents = block == 0 ? 2 : block == 100 ? 1 : 0;
        engine.render (left.data(), right.data(), blockSize, settings, transport,
                       block == 100 ? events + 2 : events, numEvents);
        passesSeen = engine.passSerial;
    }
    EXPECT_EQ (counter.count(), 0);
    EXPECT_GT (passesSeen, 10);
}
