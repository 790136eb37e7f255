#pragma once

#include <cstdint>
#include <optional>

/** What one LV2 time:Position message says. Hosts send only what they know, so every field may
    be missing; eventFrame is where in the block the message arrived. Beat fields count in the
    host's beat unit (a 6/8 bar holds six beats), not in quarter notes; the tempo, as hosts send
    it whatever the meter, counts quarter notes a minute. The bar and the frame are whole
    numbers, held as doubles: a host may send them as any kind of number, and the clock checks
    them before it turns them into integers. */
struct Lv2TimePosition
{
    std::optional<double> speed;
    std::optional<double> beatsPerMinute;
    std::optional<double> beatsPerBar;
    std::optional<double> beatUnit;
    std::optional<double> bar;
    std::optional<double> barBeat;
    std::optional<double> beat;
    std::optional<double> frame;
    int eventFrame = 0;
};

/** The host's transport as a plug-in play head must report it, rebuilt from LV2 time
    positions.

    An LV2 host sends a position only when something changes: the transport starts, stops or
    jumps, or the tempo or meter changes. Between those messages the plug-in is expected to
    run the clock on by itself. This class keeps the last position and advances it by each
    block's length, turns beat counts into quarter notes, and takes the beat position from
    "bar" plus "barBeat" when a host sends no "beat" (some send only those two). Counts beyond
    any real timeline (beats and bars beyond 10^12, frames beyond 2^53) are a host fault and
    are not taken; a position that runs out of that range is forgotten.

    A stopped transport sits on the timeline, never before its start. Ardour, rendering a
    session from 0, first runs its plug-ins for a block that leads up to 0 and describes it as a
    speed of 0 at a negative frame (with bar 0, beat 0), while telling a VST3 it is playing
    there. A speed of 0 at a negative frame is therefore taken as that run-up: the transport
    plays at the host's tempo, its beat position following the frame, until frame 0, and stops
    there unless the host says by then that it rolls on.

    Call beginBlock at the top of every block, then receive for each position message in it,
    then read current() for the block. Plain C++: no allocation, no locks, no exceptions. */
class Lv2TransportClock
{
public:
    struct Position
    {
        bool playing = false;
        std::optional<double> bpm;
        std::optional<int> numerator;
        std::optional<int> denominator;
        std::optional<double> ppq;         // quarter notes at the block's first sample
        std::optional<double> ppqBarStart; // quarter notes at the start of the bar holding ppq
        std::optional<int64_t> bar;        // bars counted from 0
        std::optional<int64_t> frame;      // the host's sample position at the block's first sample
    };

    explicit Lv2TransportClock (double sampleRate) noexcept;

    /** Forgets everything heard, e.g. when the host activates the plug-in anew. */
    void forget() noexcept;

    /** Runs the clock on by the previous block's length, then starts a block of numSamples. */
    void beginBlock (int numSamples) noexcept;

    /** Takes in a position message that arrived in the current block. */
    void receive (const Lv2TimePosition& message) noexcept;

    /** False until the host has sent a position; a play head then reports none at all. */
    bool isKnown() const noexcept { return known; }

    const Position& current() const noexcept { return position; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void advance (double samples) noexcept;
    // Back is negative. Whatever would leave the range of a real timeline is forgotten.
    void moveFrame (double hostSamples) noexcept;
    void moveBeat (double quarters) noexcept;
    // How far the beat position runs in one of our samples, at the host's speed and tempo.
    double quartersPerSample() const noexcept;
    double quartersPerBeat() const noexcept;
    std::optional<double> quartersPerBar() const noexcept;

    double sampleRate;
    double speed = 0.0;
    bool runUp = false; // a host's run-up to the timeline's start, which it calls stopped
    std::optional<double> beatsPerBar;
    int samplesInBlock = 0;
    bool known = false;
    Position position;
};
