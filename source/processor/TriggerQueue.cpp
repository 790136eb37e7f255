#include "TriggerQueue.h"

namespace
{
int keyIndex (int channel, int noteNumber) noexcept
{
    return (channel & 0x0f) * 128 + (noteNumber & 0x7f);
}

/** Notes 60 to 63 play Blade, Shuriken, Whirlwind and Graze; every other note the "attack"
    parameter's type. */
AttackType attackOfNote (int noteNumber) noexcept
{
    return (noteNumber >= 60 && noteNumber <= 63) ? static_cast<AttackType> (noteNumber - 60)
                                                  : AttackType::fromParameter;
}
} // namespace

void TriggerQueue::clearHolds() noexcept
{
    heldKeys.reset();
    heldNotes = 0;
    newestKey = noKey;
    lastPadOn = holdState = false;
}

void TriggerQueue::setPadOn (bool padOn) noexcept
{
    if (padOn == lastPadOn)
        return;

    // Held notes keep leading a hold the pad joins or leaves.
    lastPadOn = padOn;
    const bool hold = padOn || heldNotes > 0;
    if (hold != holdState)
    {
        push ({0, hold, AttackType::fromParameter, padIntensity});
        holdState = hold;
    }
}

void TriggerQueue::noteOn (int offset, int channel, int noteNumber, int velocity) noexcept
{
    // A repeated note-on for a held key is the same key: one note-off ends it.
    const auto key = keyIndex (channel, noteNumber);
    if (heldKeys[(size_t)key])
        return;

    heldKeys[(size_t)key] = true;
    ++heldNotes;
    pressKey (key, velocity);

    if (holdState)
    {
        push (leadEvent (offset));
        return;
    }

    push ({offset, true, attackOfNote (noteNumber), (float)velocity / 127.0f, AttackEvent::holdEdge, true});
    holdState = true;
}

void TriggerQueue::noteOff (int offset, int channel, int noteNumber) noexcept
{
    const auto key = keyIndex (channel, noteNumber);
    const bool leadReleased = heldKeys[(size_t)key] && key == newestKey;
    if (heldKeys[(size_t)key])
    {
        heldKeys[(size_t)key] = false;
        --heldNotes;
        releaseKey (key);
    }
    afterRelease (offset, leadReleased);
}

void TriggerQueue::allNotesOff (int offset) noexcept
{
    const bool leadReleased = newestKey != noKey;
    heldKeys.reset();
    heldNotes = 0;
    newestKey = noKey;
    afterRelease (offset, leadReleased);
}

void TriggerQueue::afterRelease (int offset, bool leadReleased) noexcept
{
    if (!holdState)
        return;

    if (!lastPadOn && heldNotes == 0)
    {
        push ({offset, false, AttackType::fromParameter, 0.0f});
        holdState = false;
    }
    else if (leadReleased)
    {
        push (leadEvent (offset));
    }
}

void TriggerQueue::pressKey (int key, int velocity) noexcept
{
    keyVelocity[(size_t)key] = (uint8_t)velocity;
    olderKey[(size_t)key] = newestKey;
    newerKey[(size_t)key] = noKey;
    if (newestKey != noKey)
        newerKey[(size_t)newestKey] = (int16_t)key;
    newestKey = (int16_t)key;
}

void TriggerQueue::releaseKey (int key) noexcept
{
    const auto older = olderKey[(size_t)key];
    const auto newer = newerKey[(size_t)key];
    if (older != noKey)
        newerKey[(size_t)older] = newer;
    if (newer != noKey)
        olderKey[(size_t)newer] = older;
    else
        newestKey = older;
}

AttackEvent TriggerQueue::leadEvent (int offset) const noexcept
{
    if (newestKey == noKey)
        return {offset, true, AttackType::fromParameter, padIntensity, AttackEvent::padLeads, false};

    return {offset,
            true,
            attackOfNote (newestKey & 0x7f),
            (float)keyVelocity[(size_t)newestKey] / 127.0f,
            AttackEvent::noteLeads,
            true};
}

void TriggerQueue::push (const AttackEvent& event) noexcept
{
    if (queueCount < maxEvents)
    {
        if (queueCount == maxEvents - 1)
            holdBeforeLastSlot = holdState;
        attackQueue[(size_t)queueCount++] = event;
        return;
    }

    // In a flood beyond the queue the last slot takes the engine from where the slots before it
    // leave it to where the queue is now: the newest hold edge, or, if the hold is on on both
    // sides, who leads it now. The presses, releases and leads overwritten on the way cancel out.
    const bool holdAfter = event.kind == AttackEvent::holdEdge ? event.on : holdState;
    auto& last = attackQueue[(size_t)maxEvents - 1];
    if (!holdAfter)
    {
        last = event;
        return;
    }

    last = leadEvent (event.offset);
    if (!holdBeforeLastSlot)
    {
        last.kind = AttackEvent::holdEdge;
        last.byNote = newestKey != noKey;
    }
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
