#pragma once

#include "EngineTypes.h"

#include <array>
#include <bitset>
#include <cstdint>

/** Turns the pad, the Continuous switch and MIDI notes into the hold edges the engine
    understands: at most 64 AttackEvents per block. A hold lasts while the pad is on or any
    key is held; a note played during a hold only joins it.

    A key is a note number on one MIDI channel: a note-on for a key already held changes
    nothing, and a key ends with its own note-off or with all-notes-off / all-sound-off (which
    end every key, whatever their channel). */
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

    void noteOn (int offset, int channel, int noteNumber, int velocity) noexcept;
    void noteOff (int offset, int channel, int noteNumber) noexcept;
    void allNotesOff (int offset) noexcept;

    /** Copies the events with start <= offset < start + length into chunkEvents, offsets made
        relative to start, and returns how many there are. */
    int collectChunk (int start, int length) noexcept;

    const AttackEvent* chunkData() const noexcept { return chunkEvents.data(); }
    const AttackEvent* queueData() const noexcept { return attackQueue.data(); }
    int size() const noexcept { return queueCount; }
    /** How many keys are held. */
    int getHeldNotes() const noexcept { return heldNotes; }
    bool isHolding() const noexcept { return holdState; }

private:
    static constexpr int numChannels = 16, numNotes = 128;

    void push (const AttackEvent& event) noexcept;
    void releaseIfNothingHeld (int offset) noexcept;

    std::array<AttackEvent, maxEvents> attackQueue{};
    std::array<AttackEvent, maxEvents> chunkEvents{};
    int32_t queueCount = 0;
    std::bitset<numChannels * numNotes> heldKeys;
    int32_t heldNotes = 0; // keys set in heldKeys
    bool lastPadOn = false;
    bool holdState = false;
};
