#pragma once

#include "EngineTypes.h"

#include <atomic>

/** One pass voice's display record, written by the audio thread and read by the window's
    timer. Each value is read whole; a record may mix two consecutive blocks, which the
    display tolerates. */
struct PublishedPassView
{
    std::atomic<float> x{0.0f}, y{0.0f}, level{0.0f}, id{0.0f};

    void store (const PassView& v) noexcept
    {
        x.store (v.x, std::memory_order_relaxed);
        y.store (v.y, std::memory_order_relaxed);
        level.store (v.level, std::memory_order_relaxed);
        id.store (v.id, std::memory_order_relaxed);
    }

    PassView load() const noexcept
    {
        return {x.load (std::memory_order_relaxed), y.load (std::memory_order_relaxed),
                level.load (std::memory_order_relaxed), id.load (std::memory_order_relaxed)};
    }
};
