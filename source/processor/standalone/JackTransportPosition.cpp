/*
 * Turns one transport reading into a play-head position counted in quarter notes. Bar, beat and
 * tick are checked first, and a reading with a value out of range is treated as having none, so no
 * division by zero or NaN follows. `driven` latches: once true, it is never cleared here.
 */
#include "JackTransportPosition.h"

#include <cmath>

namespace veln
{
namespace
{
bool positiveNumber (double x) noexcept
{
    return std::isfinite (x) && x > 0.0;
}

bool usableBarBeatTick (const JackTransportReading& r) noexcept
{
    return r.hasBarBeatTick && r.bar >= 1 && r.beat >= 1 && r.tick >= 0 && positiveNumber (r.ticksPerBeat) &&
           positiveNumber (r.beatsPerBar) && positiveNumber (r.beatType) && positiveNumber (r.beatsPerMinute);
}
} // namespace

std::optional<juce::AudioPlayHead::PositionInfo>
positionFromJackTransport (const JackTransportReading& reading, bool& driven) noexcept
{
    const bool barBeatTick = usableBarBeatTick (reading);
    driven = driven || reading.rolling || barBeatTick;
    if (!driven)
        return std::nullopt;

    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (reading.rolling);
    info.setTimeInSamples (reading.frame);
    if (positiveNumber (reading.frameRate))
        info.setTimeInSeconds ((double)reading.frame / reading.frameRate);

    if (!barBeatTick)
        return info;

    // In 6/8 at bar 3, beat 4, tick 960 of 1920, a beat is 0.5 quarters, the bar starts at 2 * 6 *
    // 0.5 = 6, and the position is 6 + 3.5 * 0.5 = 7.75.
    const double quartersPerBeat = 4.0 / reading.beatType;
    const double bpm = reading.beatsPerMinute * quartersPerBeat;

    double beatInBar = (reading.beat - 1) + reading.tick / reading.ticksPerBeat;
    // Moves the position on to the cycle's start: 24000 frames at 48000 Hz and 120 beats a minute
    // add one beat.
    if (reading.barBeatTickOffset > 0 && positiveNumber (reading.frameRate))
        beatInBar += (double)reading.barBeatTickOffset * reading.beatsPerMinute / (60.0 * reading.frameRate);

    const double barStart = (reading.bar - 1) * reading.beatsPerBar * quartersPerBeat;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature{(int)std::lround (reading.beatsPerBar),
                                                              (int)std::lround (reading.beatType)});
    info.setBarCount (reading.bar - 1);
    info.setPpqPositionOfLastBarStart (barStart);
    info.setPpqPosition (barStart + beatInBar * quartersPerBeat);
    return info;
}
} // namespace veln
