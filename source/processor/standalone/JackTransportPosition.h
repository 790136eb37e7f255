#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

namespace veln
{
/** One process cycle's transport as a JACK server reports it, in plain numbers. */
struct JackTransportReading
{
    bool rolling = false;
    double frameRate = 0.0;
    int64_t frame = 0;

    /** Bar, beat and tick, when a timebase master gives them; bar and beat count from 1. */
    bool hasBarBeatTick = false;
    int32_t bar = 1;
    int32_t beat = 1;
    int32_t tick = 0;
    double ticksPerBeat = 0.0;
    double beatsPerBar = 0.0;
    double beatType = 0.0;
    double beatsPerMinute = 0.0;

    /** How many frames before the cycle's start the bar, beat and tick were taken, if said. */
    int64_t barBeatTickOffset = 0;
};

/** What the play head reports for a reading. JACK's beats are of the meter's note value and
    its tempo counts them, so both are turned into quarter notes as the effect counts them.
    Until a master has given bar, beat and tick or the transport has rolled, nobody drives the
    transport and there is nothing to follow: nothing is reported, and the effect keeps its own
    clock. From then on the transport is followed; a reading without bar, beat and tick (a
    transport rolled without a master, or the cycle after a relocation, before the master has
    answered it) reports the playing state and the frame position only. `driven` carries "the
    transport has been driven" from one reading to the next. */
std::optional<juce::AudioPlayHead::PositionInfo>
positionFromJackTransport (const JackTransportReading& reading, bool& driven) noexcept;
} // namespace veln
