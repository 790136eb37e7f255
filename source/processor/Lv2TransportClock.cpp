#include "Lv2TransportClock.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isUsable (const std::optional<double>& v) noexcept
{
    return v.has_value() && std::isfinite (*v);
}

bool isPositive (const std::optional<double>& v) noexcept
{
    return isUsable (v) && *v > 0.0;
}

// A stopped transport sends exactly zero; nothing near it means stopped.
bool isZero (double v) noexcept
{
    return std::fpclassify (v) == FP_ZERO;
}
} // namespace

Lv2TransportClock::Lv2TransportClock (double rate) noexcept
    : sampleRate (rate > 0.0 ? rate : 44100.0)
{
}

void Lv2TransportClock::forget() noexcept
{
    known = false;
    speed = 0.0;
    samplesInBlock = 0;
    beatsPerBar.reset();
    position = {};
}

void Lv2TransportClock::beginBlock (int numSamples) noexcept
{
    advance ((double)samplesInBlock);
    samplesInBlock = numSamples > 0 ? numSamples : 0;
}

double Lv2TransportClock::quartersPerBeat() const noexcept
{
    return position.denominator ? 4.0 / (double)*position.denominator : 1.0;
}

std::optional<double> Lv2TransportClock::quartersPerBar() const noexcept
{
    if (!beatsPerBar || !position.denominator)
        return std::nullopt;
    return *beatsPerBar * quartersPerBeat();
}

void Lv2TransportClock::receive (const Lv2TimePosition& m) noexcept
{
    known = true;

    if (isUsable (m.speed))
    {
        speed = *m.speed;
        position.playing = !isZero (speed);
    }

    if (isPositive (m.beatsPerMinute))
        position.bpm = *m.beatsPerMinute;

    if (isPositive (m.beatsPerBar) && isPositive (m.beatUnit) && *m.beatUnit < 1.0e6)
    {
        beatsPerBar = *m.beatsPerBar;
        position.numerator = std::max (1, (int)std::lround (*m.beatsPerBar));
        position.denominator = std::max (1, (int)std::lround (*m.beatUnit));
    }

    if (m.frame)
        position.frame = *m.frame;

    // The beat position, in the host's beats: "beat" when sent, else bar and beat in the bar.
    std::optional<double> beats;
    std::optional<double> barStartBeats;

    if (isUsable (m.beat))
    {
        beats = *m.beat;
        if (isUsable (m.barBeat))
            barStartBeats = *m.beat - *m.barBeat;
        else if (beatsPerBar)
            barStartBeats = std::floor (*m.beat / *beatsPerBar) * *beatsPerBar;
    }
    else if (m.bar && isUsable (m.barBeat) && beatsPerBar)
    {
        barStartBeats = (double)*m.bar * *beatsPerBar;
        beats = *barStartBeats + *m.barBeat;
    }

    if (m.bar)
        position.bar = *m.bar;
    else if (barStartBeats && beatsPerBar)
        position.bar = (int64_t)std::llround (*barStartBeats / *beatsPerBar);

    if (beats)
    {
        position.ppq = *beats * quartersPerBeat();
        position.ppqBarStart =
            barStartBeats ? std::optional<double> (*barStartBeats * quartersPerBeat()) : std::nullopt;
    }

    // The message describes the sample it arrived on; the play head describes the block's
    // first sample, so whatever this message placed is moved back to there.
    const double back = -(double)(m.eventFrame > 0 ? m.eventFrame : 0) * speed;
    if (!isZero (back))
    {
        if (m.frame)
            moveFrame (back);
        if (beats)
            moveBeat (back);
    }
}

void Lv2TransportClock::advance (double samples) noexcept
{
    if (!known || isZero (speed) || isZero (samples))
        return;

    moveFrame (samples * speed);
    moveBeat (samples * speed);
}

void Lv2TransportClock::moveFrame (double hostSamples) noexcept
{
    if (position.frame)
        *position.frame += (int64_t)std::llround (hostSamples);
}

void Lv2TransportClock::moveBeat (double hostSamples) noexcept
{
    if (!position.ppq || !position.bpm)
        return;

    *position.ppq += hostSamples * *position.bpm / (60.0 * sampleRate);

    const auto barLength = quartersPerBar();
    if (!position.ppqBarStart || !barLength || !(*barLength > 0.0))
        return;

    const double barsOn = std::floor ((*position.ppq - *position.ppqBarStart) / *barLength);
    if (!isZero (barsOn) && std::isfinite (barsOn))
    {
        *position.ppqBarStart += barsOn * *barLength;
        if (position.bar)
            *position.bar += (int64_t)barsOn;
    }
}
