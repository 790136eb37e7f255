#pragma once

#include "EngineTypes.h"

#include <array>
#include <cstdint>

/** Turns the pad, the Continuous switch and MIDI notes into the hold edges the engine
    understands: at most 64 AttackEvents per block. A hold lasts while the pad is on or any
    note is held; a note played during a hold only counts toward it. */
class TriggerQueue
{
public:
    static constexpr int maxEvents = 64;
    static constexpr float padIntensity = 100.0f / 127.0f;

    /** Forgets held notes and the pad, e.g. after prepare or reset. */
    void clearHolds() noexcept;

    void beginBlock() noexcept { queueCount = 0; }

    /** The pad-on state of this block (Attack Hold, or Continuous while the host plays). */
    void setPadOn (bool padOn) noexcept;

    void noteOn (int offset, int noteNumber, int velocity) noexcept;
    void noteOff (int offset) noexcept;
    void allNotesOff (int offset) noexcept;

    /** Copies the events with start <= offset < start + length into chunkEvents, offsets made
        relative to start, and returns how many there are. */
    int collectChunk (int start, int length) noexcept;

    const AttackEvent* chunkData() const noexcept { return chunkEvents.data(); }
    const AttackEvent* queueData() const noexcept { return attackQueue.data(); }
    int size() const noexcept { return queueCount; }
    int getHeldNotes() const noexcept { return heldNotes; }
    bool isHolding() const noexcept { return holdState; }

private:
    void push (const AttackEvent& event) noexcept;
    void releaseIfNothingHeld (int offset) noexcept;

    std::array<AttackEvent, maxEvents> attackQueue{};
    std::array<AttackEvent, maxEvents> chunkEvents{};
    int32_t queueCount = 0;
    int32_t heldNotes = 0;
    bool lastPadOn = false;
    bool holdState = false;
};
