/*
 * Translates LV2 time:Position atoms into JUCE position info in two separate steps. readNewInfo
 * unpacks a host event into optional numbers and hands them to the clock; getPosition reads what
 * the clock holds and fills in only the fields it knows. The clock is the only changing state
 * between them, so getPosition never touches the host's event memory.
 */
#pragma once

// Compiled only into the LV2 plug-in, by its wrapper (see cmake/Lv2Wrapper.cmake), which has
// already included the class library's LV2 headers.
#include <juce_audio_processors/format_types/juce_LV2Common.h>

#include "../Lv2TransportClock.h"

namespace veln
{
/** The LV2 plug-in's play head. The host's time:Position messages go to an Lv2TransportClock,
    which keeps the transport running between messages, so every block reports the host's
    tempo, beat position and playing state, exactly as the VST3 sees them. */
class Lv2PlayHead final : public juce::AudioPlayHead
{
public:
    Lv2PlayHead (LV2_URID_Map mapFeature, double sampleRate)
        : parser (mapFeature)
        , clock (sampleRate)
    {
    }

    void forget() noexcept { clock.forget(); }
    void beginBlock (int numSamples) noexcept { clock.beginBlock (numSamples); }

    void readNewInfo (const LV2_Atom_Event* event)
    {
        // The body may be read as an object only after this check. Blank is the older, deprecated
        // atom type for the same layout, still accepted for hosts that send it.
        if (event->body.type != atomObject && event->body.type != atomBlank)
            return;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (object->body.otype != timePosition)
            return;

        // These must start as null: the query fills only pointers that are still null, and a
        // property the message lacks leaves its pointer so.
        const LV2_Atom* frame = nullptr;
        const LV2_Atom* speed = nullptr;
        const LV2_Atom* bar = nullptr;
        const LV2_Atom* barBeat = nullptr;
        const LV2_Atom* beat = nullptr;
        const LV2_Atom* beatUnit = nullptr;
        const LV2_Atom* beatsPerBar = nullptr;
        const LV2_Atom* beatsPerMinute = nullptr;

        // Pairs each property key with the pointer to fill; the end marker stops the search, as
        // the array's length is not passed on.
        LV2_Atom_Object_Query query[]{{timeFrame, &frame},
                                      {timeSpeed, &speed},
                                      {timeBar, &bar},
                                      {timeBarBeat, &barBeat},
                                      {timeBeat, &beat},
                                      {timeBeatUnit, &beatUnit},
                                      {timeBeatsPerBar, &beatsPerBar},
                                      {timeBeatsPerMinute, &beatsPerMinute},
                                      LV2_ATOM_OBJECT_QUERY_END};
        lv2_atom_object_query (object, query);

        Lv2TimePosition message;
        message.speed = number<double> (speed);
        message.beatsPerMinute = number<double> (beatsPerMinute);
        message.beatsPerBar = number<double> (beatsPerBar);
        message.beatUnit = number<double> (beatUnit);
        message.bar = number<double> (bar);
        message.barBeat = number<double> (barBeat);
        message.beat = number<double> (beat);
        message.frame = number<double> (frame);
        // The event's frame offset within the block, not the transport position, which is `frame`
        // above.
        message.eventFrame = (int)event->time.frames;
        clock.receive (message);
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        // An empty result tells the caller that no position is known, rather than reporting a
        // stopped transport at zero.
        if (!clock.isKnown())
            return {};

        const auto& p = clock.current();
        PositionInfo info;
        info.setIsPlaying (p.playing);

        if (p.bpm)
            info.setBpm (*p.bpm);
        // A time signature needs both halves, so one alone is left out.
        if (p.numerator && p.denominator)
            info.setTimeSignature (TimeSignature{*p.numerator, *p.denominator});
        if (p.ppq)
            info.setPpqPosition (*p.ppq);
        if (p.ppqBarStart)
            info.setPpqPositionOfLastBarStart (*p.ppqBarStart);
        if (p.bar)
            info.setBarCount (*p.bar);
        if (p.frame)
        {
            info.setTimeInSamples (*p.frame);
            // Seconds follow from the frame count: frame 96000 at 48000 Hz gives 2.0.
            info.setTimeInSeconds ((double)*p.frame / clock.getSampleRate());
        }
        return info;
    }

private:
    // An atom without a readable number becomes nullopt, so the clock can tell a missing value
    // from a real 0.
    template<typename T>
    std::optional<T> number (const LV2_Atom* atom) const
    {
        if (const auto parsed = parser.parseNumericAtom<T> (atom))
            return *parsed;
        return std::nullopt;
    }

    // Must stay declared ahead of the identifiers below, whose initialisers call it. They are
    // mapped once at construction, so reading a message only compares integers.
    juce::lv2_shared::NumericAtomParser parser;
    Lv2TransportClock clock;

    const LV2_URID atomBlank = parser.map (LV2_ATOM__Blank);
    const LV2_URID atomObject = parser.map (LV2_ATOM__Object);
    const LV2_URID timePosition = parser.map (LV2_TIME__Position);
    const LV2_URID timeFrame = parser.map (LV2_TIME__frame);
    const LV2_URID timeSpeed = parser.map (LV2_TIME__speed);
    const LV2_URID timeBar = parser.map (LV2_TIME__bar);
    const LV2_URID timeBarBeat = parser.map (LV2_TIME__barBeat);
    const LV2_URID timeBeat = parser.map (LV2_TIME__beat);
    const LV2_URID timeBeatUnit = parser.map (LV2_TIME__beatUnit);
    const LV2_URID timeBeatsPerBar = parser.map (LV2_TIME__beatsPerBar);
    const LV2_URID timeBeatsPerMinute = parser.map (LV2_TIME__beatsPerMinute);
};
} // namespace veln
