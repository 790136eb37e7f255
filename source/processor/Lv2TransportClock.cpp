#include "Lv2TransportClock.h"
#include "TimelineBounds.h"

#include <algorithm>
#include <cmath>

namespace
{
// Up to here a double counts samples exactly: 6,000 years at 48 kHz.
constexpr double largestFrame = 9007199254740992.0;
constexpr double largestBeatsPerBar = 1.0e6;

bool isUsable (const std::optional<double>& v) noexcept
{
    return v.has_value() && std::isfinite (*v);
}

bool isPositive (const std::optional<double>& v) noexcept
{
    return isUsable (v) && *v > 0.0;
}

bool isWithin (double v, double limit) noexcept
{
    return std::abs (v) <= limit; // false for NaN
}

bool isBeatCount (const std::optional<double>& v) noexcept
{
    return v.has_value() && isWithin (*v, largestBeatPosition);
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
    runUp = false;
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

double Lv2TransportClock::quartersPerSample() const noexcept
{
    return position.bpm ? speed * *position.bpm / (60.0 * sampleRate) : 0.0;
}

void Lv2TransportClock::receive (const Lv2TimePosition& m) noexcept
{
    const double speedBefore = speed;
    const double quartersPerSampleBefore = known ? quartersPerSample() : 0.0;
    known = true;

    if (isUsable (m.speed))
    {
        speed = *m.speed;
        position.playing = !isZero (speed);
    }

    if (isPositive (m.beatsPerMinute))
        position.bpm = *m.beatsPerMinute;

    if (isPositive (m.beatsPerBar) && *m.beatsPerBar <= largestBeatsPerBar && isPositive (m.beatUnit) &&
        *m.beatUnit < 1.0e6)
    {
        beatsPerBar = *m.beatsPerBar;
        position.numerator = std::max (1, (int)std::lround (*m.beatsPerBar));
        position.denominator = std::max (1, (int)std::lround (*m.beatUnit));
    }

    const bool placesFrame = m.frame && isWithin (*m.frame, largestFrame);
    if (placesFrame)
        position.frame = (int64_t)std::round (*m.frame);

    if (isUsable (m.speed))
    {
        runUp = isZero (*m.speed) && placesFrame && *position.frame < 0;
        if (runUp)
        {
            speed = 1.0;
            position.playing = true;
        }
    }

    // The beat position, in the host's beats: "beat" when sent, else bar and beat in the bar.
    std::optional<double> beats;
    std::optional<double> barStartBeats;

    if (isBeatCount (m.beat))
    {
        beats = *m.beat;
        if (isBeatCount (m.barBeat))
            barStartBeats = *m.beat - *m.barBeat;
        else if (beatsPerBar)
            barStartBeats = std::floor (*m.beat / *beatsPerBar) * *beatsPerBar;
    }
    else if (isBeatCount (m.bar) && isBeatCount (m.barBeat) && beatsPerBar)
    {
        barStartBeats = std::round (*m.bar) * *beatsPerBar;
        beats = *barStartBeats + *m.barBeat;
    }

    // Before the timeline's start a host has no bar and beat to send; the frame tells where the
    // run-up is, at the host's tempo.
    const bool beatFromFrame = runUp && placesFrame && position.bpm;
    if (beatFromFrame)
    {
        beats = (double)*position.frame * *position.bpm / (60.0 * sampleRate) / quartersPerBeat();
        barStartBeats.reset();
        if (beatsPerBar)
            barStartBeats = std::floor (*beats / *beatsPerBar) * *beatsPerBar;
    }

    // The bound holds for the quarter notes reported, whatever the beat unit.
    if (beats && !isWithin (*beats * quartersPerBeat(), largestBeatPosition))
        beats.reset();
    if (!beats || (barStartBeats && !isWithin (*barStartBeats * quartersPerBeat(), largestBeatPosition)))
        barStartBeats.reset();

    if (isBeatCount (m.bar) && !beatFromFrame)
        position.bar = (int64_t)std::round (*m.bar);
    else if (barStartBeats && beatsPerBar)
    {
        const double bars = std::round (*barStartBeats / *beatsPerBar);
        if (isWithin (bars, largestBeatPosition))
            position.bar = (int64_t)bars;
    }

    if (beats)
    {
        position.ppq = *beats * quartersPerBeat();
        position.ppqBarStart =
            barStartBeats ? std::optional<double> (*barStartBeats * quartersPerBeat()) : std::nullopt;
    }

    // The message describes the sample it arrived on, k samples into the block; the play head
    // describes the block's first sample. What the message placed is moved back from there at
    // the new speed and tempo. What it left alone ran those k samples at the old ones, so it
    // moves by the difference: at the block's end both are where the host is.
    const double k = (double)std::clamp (m.eventFrame, 0, samplesInBlock);
    if (k > 0.0)
    {
        moveFrame (-k * (placesFrame ? speed : speed - speedBefore));
        moveBeat (-k * (beats ? quartersPerSample() : quartersPerSample() - quartersPerSampleBefore));
    }
}

void Lv2TransportClock::advance (double samples) noexcept
{
    if (!known || isZero (speed) || isZero (samples))
        return;

    // A run-up ends at frame 0, where the host, having said nothing since, is stopped.
    if (runUp && position.frame)
        samples = std::min (samples, (double)-*position.frame);

    moveFrame (samples * speed);
    moveBeat (samples * quartersPerSample());

    if (runUp && (!position.frame || *position.frame >= 0))
    {
        runUp = false;
        speed = 0.0;
        position.playing = false;
    }
}

void Lv2TransportClock::moveFrame (double hostSamples) noexcept
{
    if (!position.frame || isZero (hostSamples))
        return;

    const double frame = (double)*position.frame + std::round (hostSamples);
    if (isWithin (frame, largestFrame))
        position.frame = (int64_t)frame;
    else
        position.frame.reset();
}

void Lv2TransportClock::moveBeat (double quarters) noexcept
{
    if (!position.ppq || isZero (quarters))
        return;

    // A beat position run out of every real timeline is no longer one.
    const double ppq = *position.ppq + quarters;
    if (!isWithin (ppq, largestBeatPosition))
    {
        position.ppq.reset();
        position.ppqBarStart.reset();
        position.bar.reset();
        return;
    }
    position.ppq = ppq;

    const auto barLength = quartersPerBar();
    if (!position.ppqBarStart || !barLength || !(*barLength > 0.0))
        return;

    const double barsOn = std::floor ((ppq - *position.ppqBarStart) / *barLength);
    if (isZero (barsOn))
        return;

    const double barStart = *position.ppqBarStart + barsOn * *barLength;
    const double bar = position.bar ? (double)*position.bar + barsOn : 0.0;
    if (!isWithin (barsOn, largestBeatPosition) || !isWithin (barStart, largestBeatPosition) ||
        !isWithin (bar, largestBeatPosition))
    {
        position.ppqBarStart.reset();
        position.bar.reset();
        return;
    }

    position.ppqBarStart = barStart;
    if (position.bar)
        position.bar = (int64_t)bar;
}
