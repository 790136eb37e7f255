// The LV2 transport clock as a byte stream: a sample rate, then a script of blocks, position
// messages and restarts. Every field of a message may be missing, ordinary or any bit pattern
// at all. Whatever the host sends, the clock's arithmetic stays defined (the sanitizers watch
// it) and what it reports lies on a real timeline.

#include "FuzzSupport.h"
#include "Lv2TransportClock.h"

#include <cmath>
#include <string>

namespace
{
constexpr double sampleRates[] = {8000.0, 44100.0, 48000.0, 96000.0, 384000.0};
constexpr int largestBlock = 8192;
constexpr int stepsPerInput = 4096;

// The clock's own bounds: beat and bar counts to 10^12, frames to 2^53.
constexpr double largestBeatPosition = 1.0e12;
constexpr double largestFrame = 9007199254740992.0;

class Script
{
public:
    explicit Script (fuzz::ByteReader& r)
        : in (r)
    {
    }

    Lv2TimePosition message()
    {
        const auto present = in.raw<uint8_t>();
        const auto anyBits = in.raw<uint8_t>();
        int field = 0;
        Lv2TimePosition m;
        m.speed = number (present, anyBits, field++);
        m.beatsPerMinute = number (present, anyBits, field++);
        m.beatsPerBar = number (present, anyBits, field++);
        m.beatUnit = number (present, anyBits, field++);
        m.bar = count (present, anyBits, field++);
        m.barBeat = number (present, anyBits, field++);
        m.beat = number (present, anyBits, field++);
        m.frame = count (present, anyBits, field++);
        m.eventFrame = in.range (-16, largestBlock + 16);
        return m;
    }

private:
    // Most values are what a host could send (a sixteenth's steps from -2048 to 2048); the
    // rest are any double at all: NaN, infinities, 1e300, denormals.
    std::optional<double> number (uint8_t present, uint8_t anyBits, int field)
    {
        if ((present & (1u << field)) == 0)
            return std::nullopt;
        if ((anyBits & (1u << field)) != 0)
            return in.raw<double>();
        return (double)in.raw<int16_t>() / 16.0;
    }

    // Bars and frames: whole numbers from -32768 to 32767, or any double at all.
    std::optional<double> count (uint8_t present, uint8_t anyBits, int field)
    {
        if ((present & (1u << field)) == 0)
            return std::nullopt;
        if ((anyBits & (1u << field)) != 0)
            return in.raw<double>();
        return (double)in.raw<int16_t>();
    }

    fuzz::ByteReader& in;
};

std::string brokenRule (const Lv2TransportClock::Position& p)
{
    const auto onTimeline = [] (const std::optional<double>& v, double limit)
    { return !v || std::abs (*v) <= limit; };

    if (!onTimeline (p.ppq, largestBeatPosition))
        return "beat position off the timeline: " + std::to_string (*p.ppq);
    if (!onTimeline (p.ppqBarStart, largestBeatPosition))
        return "bar start off the timeline: " + std::to_string (*p.ppqBarStart);
    if (p.bar && !onTimeline ((double)*p.bar, largestBeatPosition))
        return "bar off the timeline: " + std::to_string (*p.bar);
    if (p.frame && !onTimeline ((double)*p.frame, largestFrame))
        return "frame off the timeline: " + std::to_string (*p.frame);
    if (p.bpm && !(std::isfinite (*p.bpm) && *p.bpm > 0.0))
        return "tempo not a positive number: " + std::to_string (*p.bpm);
    if ((p.numerator && *p.numerator < 1) || (p.denominator && *p.denominator < 1))
        return "time signature below one";
    return {};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    fuzz::ByteReader in (data, size);
    Lv2TransportClock clock (sampleRates[in.byte() % std::size (sampleRates)]);
    Script script (in);

    for (int step = 0; step < stepsPerInput && !in.empty(); ++step)
    {
        switch (in.byte() % 8)
        {
            case 0:
            case 1:
            case 2:
                clock.receive (script.message());
                break;
            case 3:
                clock.forget();
                break;
            default:
                clock.beginBlock (in.range (-16, largestBlock));
                break;
        }
        fuzz::check (brokenRule (clock.current()));
    }
    return 0;
}
