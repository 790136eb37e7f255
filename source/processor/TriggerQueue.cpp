#include "TriggerQueue.h"

namespace
{
int keyIndex (int channel, int noteNumber) noexcept
{
    return (channel & 0x0f) * 128 + (noteNumber & 0x7f);
}
} // namespace

void TriggerQueue::clearHolds() noexcept
{
    heldKeys.reset();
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

void TriggerQueue::noteOn (int offset, int channel, int noteNumber, int velocity) noexcept
{
    // A repeated note-on for a held key is the same key: one note-off ends it.
    const auto key = (size_t)keyIndex (channel, noteNumber);
    if (!heldKeys[key])
    {
        heldKeys[key] = true;
        ++heldNotes;
    }

    if (holdState)
        return;

    const int attack = (noteNumber >= 60 && noteNumber <= 63) ? noteNumber - 60 : -1;
    push ({offset, true, attack, (float)velocity / 127.0f});
    holdState = true;
}

void TriggerQueue::noteOff (int offset, int channel, int noteNumber) noexcept
{
    const auto key = (size_t)keyIndex (channel, noteNumber);
    if (heldKeys[key])
    {
        heldKeys[key] = false;
        --heldNotes;
    }
    releaseIfNothingHeld (offset);
}

void TriggerQueue::allNotesOff (int offset) noexcept
{
    heldKeys.reset();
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
    // In a flood beyond the queue the newest edge takes the last slot, so the engine always
    // ends the block in the hold state above; the presses and releases overwritten on the way
    // there cancel out.
    if (queueCount < maxEvents)
        attackQueue[(size_t)queueCount++] = event;
    else
        attackQueue[(size_t)maxEvents - 1] = event;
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
