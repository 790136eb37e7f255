// Loads the LV2 bundle with a lilv host of our own (Lv2Instance) and holds its output against the
// very processor the VST3 wraps, driven as a VST3 host drives it: with the exact transport
// position at every block. LV2 hosts send a position only when the transport changes, so
// between messages the plug-in must run the host's clock on by itself and land on the same grid.

#include "Lv2Instance.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace
{
/** How the host describes its transport: not at all, by bar and beat in the bar (no beat count,
    as some hosts do), or by a beat count. */
enum class Timeline
{
    none,
    barAndBarBeat,
    beatCount
};

const char* nameOf (Timeline t)
{
    return t == Timeline::none            ? "no transport"
           : t == Timeline::barAndBarBeat ? "bar and barBeat"
                                          : "beat count";
}

/** Something the host's transport does at a sample of the render; the host sends one position
    message then and none until the next change. */
struct Change
{
    int64_t at = 0;
    std::optional<bool> rolling{};
    std::optional<double> bpm{}; // quarter notes a minute
    std::optional<std::pair<int, int>> meter{};
    std::optional<double> locate{}; // the new position, in quarter notes
    bool speedOnly = false;         // the message carries the new speed and nothing else
};

struct Note
{
    int64_t at;
    std::vector<uint8_t> bytes;
};

/** A parameter the host sets, in the parameter's own range, at a sample of the render. */
struct Setting
{
    int64_t at;
    std::string id;
    float value;
};

struct Scenario
{
    std::string name{};
    double sampleRate = 48000.0;
    std::vector<int> blockPlan{480}; // block lengths, used in turn
    int64_t length = 48000;
    Timeline timeline = Timeline::none;
    std::vector<Setting> settings{};
    std::vector<Change> changes{};
    std::vector<Note> notes{};
    /** Samples where the host repeats its position inside a block rather than splitting the block
        there, as a host that reports every bar line might. */
    std::vector<int64_t> resends{};
};

Change transportAt (int64_t at, bool rolling, double bpm, std::pair<int, int> meter, double quarters)
{
    return {.at = at, .rolling = rolling, .bpm = bpm, .meter = meter, .locate = quarters};
}

Change locateAt (int64_t at, double quarters)
{
    return {.at = at, .locate = quarters};
}

Change tempoAt (int64_t at, double bpm)
{
    return {.at = at, .bpm = bpm};
}

Change rollingAt (int64_t at, bool rolling, bool speedOnly = false)
{
    return {.at = at, .rolling = rolling, .speedOnly = speedOnly};
}

Note noteOn (int64_t at, uint8_t number, uint8_t velocity)
{
    return {at, {0x90, number, velocity}};
}

Note noteOff (int64_t at, uint8_t number)
{
    return {at, {0x80, number, 0}};
}

/** The host's transport as a VST3 host knows it, exact at every sample. A position is worked
    out from where the transport last changed, never by adding up blocks. */
class HostTransport
{
public:
    explicit HostTransport (double rate)
        : sampleRate (rate)
    {
    }

    void apply (const Change& c)
    {
        const double here = quarters();
        if (c.rolling)
            rolling = *c.rolling;
        if (c.bpm)
            bpm = *c.bpm;
        if (c.meter)
            std::tie (numerator, denominator) = *c.meter;
        origin = c.locate.value_or (here);
        elapsed = 0;
        if (c.locate)
            frame = std::llround (*c.locate * 60.0 * sampleRate / bpm);
    }

    void advance (int samples)
    {
        if (rolling)
        {
            elapsed += samples;
            frame += samples;
        }
    }

    double quarters() const { return origin + (double)elapsed * bpm / (60.0 * sampleRate); }
    double beats() const { return quarters() * denominator / 4.0; } // in the meter's beat unit
    int64_t bar() const { return (int64_t)std::floor (beats() / numerator); }

    juce::AudioPlayHead::PositionInfo info() const
    {
        juce::AudioPlayHead::PositionInfo p;
        p.setIsPlaying (rolling);
        p.setBpm (bpm);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, denominator});
        p.setPpqPosition (quarters());
        p.setPpqPositionOfLastBarStart ((double)bar() * numerator * 4.0 / denominator);
        p.setBarCount (bar());
        p.setTimeInSamples (frame);
        p.setTimeInSeconds ((double)frame / sampleRate);
        return p;
    }

    lv2host::TimePosition message (Timeline style, bool speedOnly) const
    {
        lv2host::TimePosition m;
        m.speed = rolling ? 1.0f : 0.0f;
        if (speedOnly)
            return m;
        m.frame = frame;
        m.beatUnit = denominator;
        m.beatsPerBar = (float)numerator;
        m.beatsPerMinute = (float)bpm;
        if (style == Timeline::barAndBarBeat)
        {
            m.bar = bar();
            m.barBeat = (float)(beats() - (double)bar() * numerator);
        }
        else
        {
            m.beat = beats();
        }
        return m;
    }

    /** Whether the message says exactly what the host knows: hosts send the tempo and the beat in
        the bar as single floats, so scenarios change the transport where those are exact, and
        the reference can then expect the same grid to the sample. */
    bool messageIsExact() const
    {
        const double barBeat = beats() - (double)bar() * numerator;
        return isExactAsFloat (bpm) && isExactAsFloat (barBeat);
    }

private:
    static bool isExactAsFloat (double x)
    {
        return std::bit_cast<uint64_t> ((double)(float)x) == std::bit_cast<uint64_t> (x);
    }

    double sampleRate;
    bool rolling = false;
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double origin = 0.0;
    int64_t elapsed = 0;
    int64_t frame = 0;
};

struct ExactPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

using Channels = std::array<std::vector<float>, 2>;

struct Render
{
    Channels input, lv2, reference;
};

int maxBlockOf (const Scenario& s)
{
    return *std::max_element (s.blockPlan.begin(), s.blockPlan.end());
}

void setReferenceParameter (VelnProcessor& processor, const std::string& id, float value)
{
    // The route the LV2 wrapper takes from a patch:Set value.
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Renders the scenario's noise through the LV2 instance and through a processor of our own with
    an exact play head, block for block with the same events. */
Render render (const Scenario& s, lv2host::Lv2Instance& plugin)
{
    const int maxBlock = maxBlockOf (s);
    VelnProcessor reference;
    reference.setRateAndBufferSizeDetails (s.sampleRate, maxBlock);
    reference.prepareToPlay (s.sampleRate, maxBlock);
    ExactPlayHead playHead;
    reference.setPlayHead (&playHead);
    HostTransport transport (s.sampleRate);

    Render r;
    juce::Random random (0x5eed + (int64_t)s.length);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        r.input[ch].resize ((size_t)s.length);
        for (auto& x : r.input[ch])
            x = random.nextFloat() - 0.5f;
        r.lv2[ch].assign ((size_t)s.length, 0.0f);
        r.reference[ch].assign ((size_t)s.length, 0.0f);
    }

    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    size_t nextChange = 0, nextSetting = 0, nextNote = 0, nextResend = 0;

    for (int64_t pos = 0, block = 0; pos < s.length; ++block)
    {
        for (; nextChange < s.changes.size() && s.changes[nextChange].at <= pos; ++nextChange)
        {
            const auto& change = s.changes[nextChange];
            EXPECT_EQ (change.at, pos) << "changes must come in time order";
            transport.apply (change);
            if (s.timeline != Timeline::none)
            {
                EXPECT_TRUE (change.speedOnly || transport.messageIsExact())
                    << s.name << ": the change at " << pos << " is not exact as a float";
                plugin.sendPosition (0, transport.message (s.timeline, change.speedOnly));
            }
        }
        for (; nextSetting < s.settings.size() && s.settings[nextSetting].at <= pos; ++nextSetting)
        {
            const auto& setting = s.settings[nextSetting];
            EXPECT_EQ (setting.at, pos) << "settings must come in time order";
            plugin.setParameter (setting.id, setting.value);
            setReferenceParameter (reference, setting.id, setting.value);
        }

        // A change or a setting starts a block of its own, as a host splits its cycle there.
        int64_t end = std::min<int64_t> (s.length, pos + s.blockPlan[(size_t)block % s.blockPlan.size()]);
        if (nextChange < s.changes.size())
            end = std::min (end, s.changes[nextChange].at);
        if (nextSetting < s.settings.size())
            end = std::min (end, s.settings[nextSetting].at);
        const int n = (int)(end - pos);

        midi.clear();
        for (;;)
        {
            const bool note = nextNote < s.notes.size() && s.notes[nextNote].at < end;
            const bool resend = nextResend < s.resends.size() && s.resends[nextResend] < end;
            if (resend && (!note || s.resends[nextResend] <= s.notes[nextNote].at))
            {
                const int frame = (int)(s.resends[nextResend++] - pos);
                EXPECT_GT (frame, 0) << s.name << ": a repeated position should fall inside a block";
                auto there = transport;
                there.advance (frame);
                EXPECT_TRUE (there.messageIsExact()) << s.name << ": the position at " << pos + frame;
                if (s.timeline != Timeline::none)
                    plugin.sendPosition ((uint32_t)frame, there.message (s.timeline, false));
            }
            else if (note)
            {
                const auto& event = s.notes[nextNote++];
                const int frame = (int)(event.at - pos);
                EXPECT_GE (frame, 0) << "notes must come in time order";
                plugin.sendMidi ((uint32_t)frame, event.bytes);
                midi.addEvent (event.bytes.data(), (int)event.bytes.size(), frame);
            }
            else
            {
                break;
            }
        }

        const float* in[2]{r.input[0].data() + pos, r.input[1].data() + pos};
        float* out[2]{r.lv2[0].data() + pos, r.lv2[1].data() + pos};
        plugin.run (in, out, (uint32_t)n);

        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in[ch], n);
        playHead.position = s.timeline == Timeline::none ? juce::Optional<juce::AudioPlayHead::PositionInfo>()
                                                         : transport.info();
        reference.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (buffer.getReadPointer (ch), n, r.reference[(size_t)ch].data() + pos);

        transport.advance (n);
        pos = end;
    }
    return r;
}

Render render (const Scenario& s)
{
    lv2host::Lv2Instance plugin (s.sampleRate, maxBlockOf (s));
    return render (s, plugin);
}

::testing::AssertionResult sameBits (const Channels& actual, const Channels& expected, int64_t from,
                                     int64_t to)
{
    for (size_t ch = 0; ch < 2; ++ch)
        for (auto i = from; i < to; ++i)
            if (std::bit_cast<uint32_t> (actual[ch][(size_t)i]) !=
                std::bit_cast<uint32_t> (expected[ch][(size_t)i]))
                return ::testing::AssertionFailure()
                       << "channel " << ch << " first differs at sample " << i << ": "
                       << actual[ch][(size_t)i] << " instead of " << expected[ch][(size_t)i];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameBits (const Channels& actual, const Channels& expected)
{
    return sameBits (actual, expected, 0, (int64_t)actual[0].size());
}

bool differs (const Channels& a, const Channels& b, int64_t from, int64_t to)
{
    return !sameBits (a, b, from, to);
}

const lv2host::ParameterDescription* described (const std::vector<lv2host::ParameterDescription>& all,
                                                const std::string& id)
{
    const auto uri = lv2host::pluginUri() + ":" + id;
    const auto it = std::find_if (all.begin(), all.end(), [&] (const auto& p) { return p.uri == uri; });
    return it != all.end() ? &*it : nullptr;
}

const std::vector<int> irregularBlocks{480, 1, 333, 480, 17, 256};
const std::vector<int> unevenBlocks{480, 256, 1024, 37};
} // namespace

TEST (Lv2Plugin, DescribesItselfAndEveryParameterAsTheProcessorHasThem)
{
    // Hosts' sessions name the plug-in and its parameters by these URIs.
    EXPECT_EQ (lv2host::pluginUri(), "https://orvaneaudio.com/plugins/veln-tesso");

    VelnProcessor processor;
    const auto all = lv2host::describedParameters();
    ASSERT_EQ (all.size(), (size_t)processor.getParameters().size());

    for (auto* p : processor.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const auto id = parameter.getParameterID().toStdString();
        SCOPED_TRACE (id);
        const auto* d = described (all, id);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->label, parameter.getName (100).toStdString());
        EXPECT_FLOAT_EQ (d->minimum, parameter.getNormalisableRange().start);
        EXPECT_FLOAT_EQ (d->maximum, parameter.getNormalisableRange().end);
        EXPECT_FLOAT_EQ (d->defaultValue, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    }
}

TEST (Lv2Plugin, WithContinuousOffNoiseComesBackBitForBit)
{
    // Continuous is on unless the host turns it off, so a host that plays hears the effect.
    const auto* continuous = described (lv2host::describedParameters(), "continuous");
    ASSERT_NE (continuous, nullptr);
    ASSERT_EQ (continuous->defaultValue, 1.0f);
    {
        const Scenario byDefault{.name = "default",
                                 .timeline = Timeline::beatCount,
                                 .changes = {transportAt (0, true, 120.0, {4, 4}, 0.0)}};
        const auto r = render (byDefault);
        EXPECT_TRUE (differs (r.lv2, r.input, 0, byDefault.length));
    }

    const std::vector<int> plans[] = {{1}, {64}, irregularBlocks, {4096}};
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& plan : plans)
            for (auto timeline : {Timeline::none, Timeline::beatCount})
            {
                const Scenario s{.sampleRate = rate,
                                 .blockPlan = plan,
                                 .length = std::max (16384, 4 * plan[0]),
                                 .timeline = timeline,
                                 .settings = {{0, "continuous", 0.0f}},
                                 .changes = {transportAt (0, true, 120.0, {4, 4}, 3.0)}};
                SCOPED_TRACE (std::to_string (rate) + " Hz, first block " + std::to_string (plan[0]) + ", " +
                              nameOf (timeline));
                const auto r = render (s);
                EXPECT_TRUE (sameBits (r.lv2, r.input));
            }
}

TEST (Lv2Plugin, MidiNoteAttacksMatchTheProcessor)
{
    const Scenario cases[] = {
        {.name = "Blade, note 60 inside a block, speakers",
         .blockPlan = {512},
         .length = 72000,
         .settings = {{0, "continuous", 0},
                      {0, "rate", 3},
                      {0, "output", 0},
                      {0, "intensity", -3},
                      {0, "doppler", 4},
                      {0, "air", 50}},
         .notes = {noteOn (24100, 60, 127), noteOff (30000, 60)}},
        {.name = "Shuriken, note 61, duck and low hold, irregular blocks",
         .sampleRate = 44100.0,
         .blockPlan = irregularBlocks,
         .length = 66150,
         .settings = {{0, "continuous", 0},
                      {0, "hits", 5},
                      {0, "rate", 4},
                      {0, "blend", 1},
                      {0, "lowHold", 120},
                      {0, "mix", 80}},
         .notes = {noteOn (10000, 61, 90), noteOff (12000, 61)}},
        {.name = "Whirlwind, note 62, 96 kHz in long blocks",
         .sampleRate = 96000.0,
         .blockPlan = {4096},
         .length = 240000,
         .settings = {{0, "continuous", 0},
                      {0, "rate", 3},
                      {0, "distance", 60},
                      {0, "sharpness", 80},
                      {0, "colour", 70},
                      {0, "length", 50}},
         .notes = {noteOn (40000, 62, 100), noteOff (41000, 62)}},
        {.name = "Graze, note 63 held for two beats, intensity automated during the hold",
         .blockPlan = {64},
         .length = 96000,
         .settings = {{0, "continuous", 0}, {0, "rate", 1}, {30016, "intensity", -9}},
         .notes = {noteOn (5000, 63, 127), noteOff (53000, 63)}},
        {.name = "another note plays the Attack parameter's type, host rolling",
         .length = 96000,
         .timeline = Timeline::beatCount,
         .settings = {{0, "continuous", 0}, {0, "attack", 1}, {0, "hits", 8}},
         .changes = {transportAt (0, true, 120.0, {4, 4}, 2.0)},
         .notes = {noteOn (20000, 64, 64), noteOff (20100, 64)}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = render (c);
        ASSERT_TRUE (differs (r.reference, r.input, 0, c.length)) << "no attack to compare";
        EXPECT_TRUE (sameBits (r.lv2, r.reference));
    }
}

// The transport tests send a position only when the host's transport changes: at the start, at a
// locate, at a tempo change, when it stops or starts. Each runs with both ways hosts describe the
// position. The reference hears the exact position at every block.
TEST (Lv2Plugin, NoteAttacksLandOnTheHostsGridBetweenPositionMessages)
{
    const Scenario cases[] = {
        // From quarter 9.5, bar 3 begins 2.5 quarters (60000 samples) on; after the locate to
        // quarter 30.25, bar 8 begins at 162000; after 96 bpm at quarter 33.25 (192000), bar 9
        // begins 2.75 quarters of 30000 samples later. The host repeats its position there.
        {.name = "4/4 from the middle of bar 2, a locate into bar 7 during a held note, then 96 bpm",
         .blockPlan = unevenBlocks,
         .length = 360000,
         .settings = {{0, "continuous", 0}, {0, "rate", 3}, {0, "hits", 5}},
         .changes = {transportAt (0, true, 120.0, {4, 4}, 9.5), locateAt (120000, 30.25),
                     tempoAt (192000, 96.0)},
         .notes = {noteOn (30000, 61, 110), noteOff (31000, 61), noteOn (70000, 63, 127),
                   noteOff (150000, 63), noteOn (230000, 60, 100), noteOff (231000, 60),
                   noteOn (300000, 62, 100), noteOff (301000, 62)},
         .resends = {60000, 162000, 274500}},
        // 4.5 quarters of 29400 samples on from quarter 4.5, bar 3 begins at 120 bpm.
        {.name = "3/4 at 90 bpm from beat 1.5 of bar 1, then 120 bpm at bar 3",
         .sampleRate = 44100.0,
         .blockPlan = {512},
         .length = 300000,
         .settings = {{0, "continuous", 0}, {0, "rate", 2}},
         .changes = {transportAt (0, true, 90.0, {3, 4}, 4.5), tempoAt (132300, 120.0)},
         .notes = {noteOn (20000, 62, 100), noteOff (20500, 62), noteOn (150000, 61, 120),
                   noteOff (150100, 61), noteOn (200000, 63, 127), noteOff (260000, 63)}},
    };

    for (auto timeline : {Timeline::barAndBarBeat, Timeline::beatCount})
        for (auto c : cases)
        {
            c.timeline = timeline;
            SCOPED_TRACE (c.name + ", " + nameOf (timeline));
            const auto r = render (c);
            ASSERT_TRUE (differs (r.reference, r.input, 0, c.length)) << "no attack to compare";
            EXPECT_TRUE (sameBits (r.lv2, r.reference));
        }
}

TEST (Lv2Plugin, AutoAttacksOnTheLastBeatOfEachPhrase)
{
    struct Case
    {
        Scenario scenario;
        int64_t samplesPerQuarter;      // at the first tempo
        std::vector<int64_t> lastBeats; // where each phrase's last beat starts, worked out by hand
    };

    const Case cases[] = {
        // 4 Bars of 4/4 from bar 2: the last beat is quarter 15, 7 quarters of 24000 samples on.
        // A locate from quarter 18 to 25.5 at 240000 puts quarter 31 5.5 quarters later; at quarter
        // 32 (396000) the tempo goes to 150 bpm, and quarter 47 comes 15 quarters of 19200 later.
        {{.name = "4 Bars, 4/4, a locate and a tempo change",
          .blockPlan = unevenBlocks,
          .length = 720000,
          .settings = {{0, "continuous", 0}, {0, "auto", 1}, {0, "rate", 3}},
          .changes = {transportAt (0, true, 120.0, {4, 4}, 8.0), locateAt (240000, 25.5),
                      tempoAt (396000, 150.0)}},
         24000,
         {168000, 372000, 684000}},
        // 4 Bars of 6/8 are 12 quarters; from eighth 3 of bar 1 (quarter 4.5) at 29400 samples a
        // quarter, the last beat (quarter 11) is 6.5 quarters on.
        {{.name = "4 Bars, 6/8 at 90 bpm",
          .sampleRate = 44100.0,
          .blockPlan = {512},
          .length = 260000,
          .settings = {{0, "continuous", 0}, {0, "auto", 1}, {0, "rate", 2}},
          .changes = {transportAt (0, true, 90.0, {6, 8}, 4.5)}},
         29400,
         {191100}},
        // 8 Bars of 3/4 are 24 quarters; from beat 1 of bar 5 (quarter 16) at 36000 samples a
        // quarter, the last beat (quarter 23) is 7 quarters on.
        {{.name = "8 Bars, 3/4 at 160 bpm, 96 kHz",
          .sampleRate = 96000.0,
          .blockPlan = {4096},
          .length = 300000,
          .settings = {{0, "continuous", 0}, {0, "auto", 2}, {0, "rate", 3}},
          .changes = {transportAt (0, true, 160.0, {3, 4}, 16.0)}},
         36000,
         {252000}},
    };

    for (auto timeline : {Timeline::barAndBarBeat, Timeline::beatCount})
        for (auto c : cases)
        {
            c.scenario.timeline = timeline;
            SCOPED_TRACE (c.scenario.name + ", " + nameOf (timeline));
            const auto r = render (c.scenario);
            const auto quarter = c.samplesPerQuarter;

            // A pass begins well within a beat before its line, so the phrase is untouched before.
            EXPECT_TRUE (sameBits (r.lv2, r.input, 0, c.lastBeats.front() - quarter));
            for (auto lastBeat : c.lastBeats)
                EXPECT_TRUE (differs (r.reference, r.input, lastBeat - quarter, lastBeat + quarter))
                    << "no attack at " << lastBeat;
            EXPECT_TRUE (sameBits (r.lv2, r.reference));
        }
}

TEST (Lv2Plugin, ContinuousWaitsForTheTransportThenSlicesLikeTheProcessor)
{
    struct Case
    {
        Scenario scenario;
        int64_t start; // where the transport first starts
    };

    const Case cases[] = {
        // Rolling from quarter 14 at 100000, it stops on quarter 18 and starts again from bar 1.
        {{.name = "stopped in bar 3, started with a full position, stopped, restarted elsewhere",
          .blockPlan = unevenBlocks,
          .length = 320000,
          .settings = {{0, "continuous", 1}, {0, "attack", 2}, {0, "rate", 1}},
          .changes = {transportAt (0, false, 120.0, {4, 4}, 14.0), rollingAt (100000, true),
                      rollingAt (196000, false), transportAt (230000, true, 120.0, {4, 4}, 4.0)}},
         100000},
        {{.name = "stopped in bar 2 of 3/4, started with only the speed",
          .sampleRate = 44100.0,
          .blockPlan = {512},
          .length = 200000,
          .settings = {{0, "continuous", 1}, {0, "attack", 1}, {0, "rate", 3}},
          .changes = {transportAt (0, false, 90.0, {3, 4}, 6.5), rollingAt (80000, true, true)}},
         80000},
    };

    for (auto timeline : {Timeline::barAndBarBeat, Timeline::beatCount})
        for (auto c : cases)
        {
            c.scenario.timeline = timeline;
            SCOPED_TRACE (c.scenario.name + ", " + nameOf (timeline));
            const auto r = render (c.scenario);
            EXPECT_TRUE (sameBits (r.lv2, r.input, 0, c.start));
            ASSERT_TRUE (differs (r.reference, r.input, c.start, c.scenario.length))
                << "no slicing to compare";
            EXPECT_TRUE (sameBits (r.lv2, r.reference));
        }
}

// Ardour 7 renders a session from 0 (stopped before at frame 256) in blocks of 1024. It first
// runs a block of 768 that leads up to 0: its VST3 hears that it is playing there, at quarter
// -61/1920 (its positions are whole ticks of 1/1920 of a beat), while an LV2 hears speed 0 at
// frame -768, bar 0, beat 0. The next 256 samples start the render at frame 0, and every block
// from then on brings a position, the beat in the bar rounded down to a tick. With Continuous
// on, the LV2 must start slicing where that VST3 does.
TEST (Lv2Plugin, ContinuousStartsInArdoursRunUpToARenderAsItsVst3Does)
{
    constexpr double rate = 48000.0;
    constexpr double ticksPerQuarter = 1920.0;
    constexpr int stoppedBlocks = 4, blockLength = 1024, runUp = 768, rolledBlocks = 40;

    struct Block
    {
        int length;
        lv2host::TimePosition message;
        bool playing;
        double ppq;       // as the VST3 is told
        bool sent = true; // stopped, Ardour says so once
    };

    const auto position = [] (float speed, int64_t frame, int64_t ticks)
    {
        lv2host::TimePosition m;
        m.speed = speed;
        m.frame = frame;
        m.bar = ticks / (4 * 1920);
        m.barBeat = (float)((double)(ticks % (4 * 1920)) / ticksPerQuarter);
        m.beatUnit = 4;
        m.beatsPerBar = 4.0f;
        m.beatsPerMinute = 120.0f;
        return m;
    };
    // The beat the LV2 gets, exactly as it reads the message.
    const auto ppqOf = [] (const lv2host::TimePosition& m)
    { return 4.0 * (double)*m.bar + (double)*m.barBeat; };

    std::vector<Block> blocks;
    for (int i = 0; i < stoppedBlocks; ++i)
        blocks.push_back ({blockLength, position (0.0f, 256, 20), false, 0.0, i == 0});
    blocks.push_back ({runUp, position (0.0f, -runUp, 0), true, -61.0 / ticksPerQuarter});
    for (int64_t frame = 0; frame < (int64_t)rolledBlocks * blockLength;
         frame = frame == 0 ? 256 : frame + blockLength)
        blocks.push_back (
            {frame == 0 ? 256 : blockLength, position (1.0f, frame, frame * 1920 / 24000), true, 0.0});
    for (auto& b : blocks)
        if (b.message.frame >= 0)
            b.ppq = ppqOf (b.message);

    // Rendered twice: the run-up told to the VST3 as Ardour tells it, and as the frame gives it,
    // 768 samples at 120 bpm before quarter 0.
    int64_t length = 0;
    for (const auto& b : blocks)
        length += b.length;
    const int64_t renderStart = (int64_t)stoppedBlocks * blockLength + runUp;

    juce::Random random (0xa2d0);
    Channels input;
    for (auto& channel : input)
    {
        channel.resize ((size_t)length);
        for (auto& x : channel)
            x = random.nextFloat() - 0.5f;
    }

    const auto renderVst3 = [&] (double runUpPpq)
    {
        VelnProcessor processor;
        processor.setRateAndBufferSizeDetails (rate, blockLength);
        processor.prepareToPlay (rate, blockLength);
        ExactPlayHead playHead;
        processor.setPlayHead (&playHead);
        juce::AudioBuffer<float> buffer (2, blockLength);
        juce::MidiBuffer midi;
        Channels out{std::vector<float> ((size_t)length), std::vector<float> ((size_t)length)};
        int64_t pos = 0;
        for (const auto& b : blocks)
        {
            juce::AudioPlayHead::PositionInfo info;
            info.setIsPlaying (b.playing);
            info.setBpm (120.0);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature{4, 4});
            info.setPpqPosition (*b.message.frame < 0 ? runUpPpq : b.ppq);
            info.setTimeInSamples (std::max<int64_t> (0, *b.message.frame));
            playHead.position = info;
            buffer.setSize (2, b.length, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t)ch].data() + pos, b.length);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                std::copy_n (buffer.getReadPointer (ch), b.length, out[(size_t)ch].data() + pos);
            pos += b.length;
        }
        return out;
    };
    const auto asArdourTellsIt = renderVst3 (-61.0 / ticksPerQuarter);
    const auto asTheFrameGivesIt = renderVst3 (-(double)runUp * 120.0 / 60.0 / rate);

    lv2host::Lv2Instance plugin (rate, blockLength);
    Channels lv2{std::vector<float> ((size_t)length), std::vector<float> ((size_t)length)};
    int64_t pos = 0;
    for (const auto& b : blocks)
    {
        if (b.sent)
            plugin.sendPosition (0, b.message);
        const float* in[2]{input[0].data() + pos, input[1].data() + pos};
        float* out[2]{lv2[0].data() + pos, lv2[1].data() + pos};
        plugin.run (in, out, (uint32_t)b.length);
        pos += b.length;
    }

    const auto firstChange = [&] (const Channels& c)
    {
        for (int64_t i = 0; i < length; ++i)
            for (size_t ch = 0; ch < 2; ++ch)
                if (std::bit_cast<uint32_t> (c[ch][(size_t)i]) !=
                    std::bit_cast<uint32_t> (input[ch][(size_t)i]))
                    return i;
        return length;
    };

    // The VST3 slices from within the run-up; so must the LV2, from the same sample.
    const auto vst3Start = firstChange (asArdourTellsIt);
    EXPECT_GE (vst3Start, renderStart - runUp);
    EXPECT_LT (vst3Start, renderStart);
    EXPECT_EQ (firstChange (lv2), vst3Start);
    EXPECT_TRUE (sameBits (lv2, asTheFrameGivesIt));
}

TEST (Lv2Plugin, StateSavedFromOneInstanceRestoresInAFreshOne)
{
    // Everything but the pad's hold away from its default; note 64 plays the Attack parameter.
    const std::vector<Setting> settings{
        {0, "attack", 1},     {0, "rate", 3},          {0, "hits", 6},       {0, "auto", 2},
        {0, "length", 60},    {0, "intensity", -4.5f}, {0, "colour", 70},    {0, "doppler", 4},
        {0, "sharpness", 75}, {0, "air", 60},          {0, "distance", 45},  {0, "blend", 1},
        {0, "output", 0},     {0, "lowHold", 150},     {0, "continuous", 0}, {0, "mix", 90},
    };
    const Scenario withSettings{.blockPlan = {512},
                                .length = 72000,
                                .settings = settings,
                                .notes = {noteOn (20000, 64, 100), noteOff (21000, 64)}};
    Scenario plain = withSettings;
    plain.settings.clear();

    lv2host::Lv2Instance a (48000.0, 512);
    const auto fromA = render (withSettings, a);
    const auto state = a.saveState();
    ASSERT_FALSE (state.empty());
    for (const auto& property : state)
    {
        // A host keeps the state in its session file, to be opened on another machine.
        SCOPED_TRACE (property.key);
        EXPECT_EQ (property.type, "http://lv2plug.in/ns/ext/atom#String");
        EXPECT_EQ (property.flags & (lv2host::stateIsPod | lv2host::stateIsPortable),
                   lv2host::stateIsPod | lv2host::stateIsPortable);
    }

    {
        // A restored instance reports its new parameter values to the host with its next block.
        lv2host::Lv2Instance probe (48000.0, 64);
        probe.restoreState (state);
        const float silence[64]{};
        float scratch[2][64];
        const float* in[2]{silence, silence};
        float* out[2]{scratch[0], scratch[1]};
        probe.run (in, out, 64);
        const auto& reported = probe.reportedParameters();
        for (const auto& s : settings)
        {
            SCOPED_TRACE (s.id);
            const auto it = reported.find (lv2host::pluginUri() + ":" + s.id);
            ASSERT_NE (it, reported.end());
            EXPECT_NEAR (it->second, s.value, 1.0e-4f * std::max (1.0f, std::abs (s.value)));
        }
    }

    lv2host::Lv2Instance b (48000.0, 512);
    b.restoreState (state);
    const auto fromB = render (plain, b);
    EXPECT_TRUE (sameBits (fromB.lv2, fromA.lv2));
    EXPECT_EQ (b.saveState().front().value, state.front().value) << "a restored state saves as it came";

    const auto byDefault = render (plain);
    EXPECT_TRUE (differs (byDefault.lv2, fromA.lv2, 0, plain.length));
}
