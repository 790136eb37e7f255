#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

/** One pass as the display last received it from the engine: metres from the head (x to the
    right, y to the front), level 0..1 and the pass's serial number. */
struct DisplayPass
{
    float x = 0.0f, y = 0.0f, level = 0.0f;
    int32_t id = 0;

    /** Whether the pass is loud enough to be shown (and so counts as in flight). */
    bool isVisible() const noexcept { return level > 0.002f; }
};

/** The recent positions of the pass in one voice slot, newest at `head`, in a ring of 24. */
struct PassTrail
{
    static constexpr int capacity = 24;

    std::array<juce::Point<float>, capacity> points{};
    int32_t count = 0;
    int32_t head = 0;
    int32_t id = -1;
    float level = 0.0f;

    /** Takes the slot's latest pass, once per display tick. A visible pass extends the trail
        (a new pass in the slot starts it afresh); once the pass has gone the trail is eaten
        from its tail, two points per tick, while its head dot shrinks. Returns true when the
        trail changed. */
    bool update (const DisplayPass& pass)
    {
        if (pass.isVisible())
        {
            if (pass.id != id)
            {
                id = pass.id;
                count = 0;
            }
            head = (head + 1) % capacity;
            points[(size_t)head] = {pass.x, pass.y};
            count = juce::jmin (count + 1, capacity);
            level = pass.level;
            return true;
        }

        if (count > 0)
        {
            count = juce::jmax (count - 2, 0);
            level *= 0.6f;
            return true;
        }

        return false;
    }

    /** The i-th newest point (0 = newest). */
    juce::Point<float> pointFromHead (int i) const
    {
        return points[(size_t)((head - i + capacity) % capacity)];
    }
};
