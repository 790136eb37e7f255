#include "TriggerQueue.h"

#include <algorithm>

void TriggerQueue::clearHolds() noexcept
{
    heldNotes = 0;
    lastPadOn = holdState = false;
}

void TriggerQueue::setPadOn (bool padOn) noexcept
{
    if (padOn == lastPadOn)
        return;

    lastPadOn = padOn;
    const bool hold = padOn || heldNotes > 0;
    if (hold != holdState)
    {
        push ({0, hold, -1, padIntensity});
        holdState = hold;
    }
}

void TriggerQueue::noteOn (int offset, int noteNumber, int velocity) noexcept
{
    ++heldNotes;
    if (holdState)
        return;

    const int attack = (noteNumber >= 60 && noteNumber <= 63) ? noteNumber - 60 : -1;
    push ({offset, true, attack, (float)velocity / 127.0f});
    holdState = true;
}

void TriggerQueue::noteOff (int offset) noexcept
{
    heldNotes = std::max (heldNotes - 1, 0);
    releaseIfNothingHeld (offset);
}

void TriggerQueue::allNotesOff (int offset) noexcept
{
    heldNotes = 0;
    releaseIfNothingHeld (offset);
}

void TriggerQueue::releaseIfNothingHeld (int offset) noexcept
{
    if (holdState && !lastPadOn && heldNotes == 0)
    {
        push ({offset, false, -1, 0.0f});
        holdState = false;
    }
}

void TriggerQueue::push (const AttackEvent& event) noexcept
{
    // A flood beyond the queue is dropped; the hold state above still follows it.
    if (queueCount < maxEvents)
        attackQueue[(size_t)queueCount++] = event;
}

int TriggerQueue::collectChunk (int start, int length) noexcept
{
    int count = 0;
    for (int i = 0; i < queueCount; ++i)
    {
        const auto& event = attackQueue[(size_t)i];
        if (event.offset >= start && event.offset < start + length)
        {
            chunkEvents[(size_t)count] = event;
            chunkEvents[(size_t)count].offset -= start;
            ++count;
        }
    }
    return count;
}
