#pragma once

#include "EngineTypes.h"

#include <array>
#include <bitset>
#include <cstdint>

/** Turns the pad, the Continuous switch and MIDI notes into the events the engine understands:
    at most 64 AttackEvents per block. A hold lasts while the pad is on or any key is held. While
    it lasts, the most recently pressed key still held leads it, with its note's type and
    velocity; when that key is released the key pressed before it leads again, and with no key
    held the pad (or Continuous) does. The engine hears every change of the lead.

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
    void afterRelease (int offset, bool leadReleased) noexcept;
    void pressKey (int key, int velocity) noexcept;
    void releaseKey (int key) noexcept;
    AttackEvent leadEvent (int offset) const noexcept;

    std::array<AttackEvent, maxEvents> attackQueue{};
    std::array<AttackEvent, maxEvents> chunkEvents{};
    int32_t queueCount = 0;
    std::bitset<numChannels * numNotes> heldKeys;
    int32_t heldNotes = 0; // keys set in heldKeys

    // The held keys in the order they were pressed, as a list linked through key indices, so
    // that the key to lead after a release is found without a search.
    static constexpr int16_t noKey = -1;
    std::array<int16_t, numChannels * numNotes> olderKey{}, newerKey{};
    std::array<uint8_t, numChannels * numNotes> keyVelocity{};
    int16_t newestKey = noKey;
    bool holdBeforeLastSlot = false; // the hold state the events before the last slot leave
    bool lastPadOn = false;
    bool holdState = false;
};
