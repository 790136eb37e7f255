// Loads the built CLAP module with a host of our own on the CLAP headers (ClapInstance) and holds
// its output against the very processor the VST3 wraps, driven as a VST3 host drives it. A CLAP
// host hands the plug-in its transport with every block, in the CLAP's fixed-point units; the
// reference hears the same positions through a play head of its own.

#include "ClapInstance.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr double beatTimeFactor = 2147483648.0; // CLAP beat and second times count 2^-31 units

struct Change
{
    int64_t at = 0;
    std::optional<bool> rolling{};
    std::optional<double> bpm{};
    std::optional<std::pair<int, int>> meter{};
    std::optional<double> locate{}; // the new position, in quarter notes
};

/** A note the host sends at a sample of the render: as a CLAP note event or as MIDI bytes. */
struct Note
{
    int64_t at;
    bool on;
    int16_t key;
    uint8_t velocity;
    bool asMidi;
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
    bool hasTransport = false;
    std::vector<Setting> settings{};
    std::vector<Change> changes{};
    std::vector<Note> notes{};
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

Change rollingAt (int64_t at, bool rolling)
{
    return {.at = at, .rolling = rolling};
}

Note noteOn (int64_t at, int16_t key, uint8_t velocity, bool asMidi = false)
{
    return {at, true, key, velocity, asMidi};
}

Note noteOff (int64_t at, int16_t key, bool asMidi = false)
{
    return {at, false, key, 0, asMidi};
}

int64_t fixedPoint (double x)
{
    return std::llround (x * beatTimeFactor);
}

/** The host's transport, exact at every sample; a position is worked out from where the transport
    last changed, never by adding up blocks. */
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
            seconds = *c.locate * 60.0 / bpm;
        secondsOrigin = seconds;
    }

    void advance (int samples)
    {
        if (rolling)
        {
            elapsed += samples;
            seconds = secondsOrigin + (double)elapsed / sampleRate;
        }
    }

    double quarters() const { return origin + (double)elapsed * bpm / (60.0 * sampleRate); }

    /** What the CLAP process call carries. */
    claphost::Transport clap() const
    {
        const double barQuarters = numerator * 4.0 / denominator;
        const auto bar = std::floor (quarters() / barQuarters);
        return {.playing = rolling,
                .tempo = bpm,
                .songPosBeats = fixedPoint (quarters()),
                .songPosSeconds = fixedPoint (seconds),
                .barStart = fixedPoint (bar * barQuarters),
                .barNumber = (int32_t)bar,
                .numerator = (uint16_t)numerator,
                .denominator = (uint16_t)denominator};
    }

    /** The same position as a VST3 host gives it, read from what the CLAP host sent: the
        reference hears the very beat position the plug-in is told. */
    juce::AudioPlayHead::PositionInfo info() const
    {
        const auto c = clap();
        juce::AudioPlayHead::PositionInfo p;
        p.setIsPlaying (c.playing);
        p.setBpm (c.tempo);
        p.setTimeSignature (juce::AudioPlayHead::TimeSignature{numerator, denominator});
        p.setPpqPosition ((double)c.songPosBeats / beatTimeFactor);
        p.setPpqPositionOfLastBarStart ((double)c.barStart / beatTimeFactor);
        p.setBarCount (c.barNumber);
        p.setTimeInSeconds ((double)c.songPosSeconds / beatTimeFactor);
        p.setTimeInSamples ((int64_t)((double)c.songPosSeconds / beatTimeFactor * sampleRate));
        return p;
    }

private:
    double sampleRate;
    bool rolling = false;
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double origin = 0.0;
    int64_t elapsed = 0;
    double seconds = 0.0, secondsOrigin = 0.0;
};

struct ExactPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

using Channels = std::array<std::vector<float>, 2>;

struct Render
{
    Channels input, clap, reference;
};

int maxBlockOf (const Scenario& s)
{
    return *std::max_element (s.blockPlan.begin(), s.blockPlan.end());
}

/** The CLAP parameter ids by the processor's parameter identifiers, matched by name. */
std::map<std::string, uint32_t> clapIds (const claphost::ClapInstance& plugin, VelnProcessor& processor)
{
    std::map<std::string, uint32_t> ids;
    for (const auto& info : plugin.parameters())
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                ranged && ranged->getName (100).toStdString() == info.name)
                ids[ranged->getParameterID().toStdString()] = info.id;
    return ids;
}

/** Renders the scenario's noise through the CLAP instance, activated for it, and through a
    processor of our own with an exact play head, block for block with the same events. */
Render render (const Scenario& s, claphost::ClapInstance& plugin)
{
    const int maxBlock = maxBlockOf (s);
    plugin.activate (s.sampleRate, (uint32_t)maxBlock);

    VelnProcessor reference;
    reference.setRateAndBufferSizeDetails (s.sampleRate, maxBlock);
    reference.prepareToPlay (s.sampleRate, maxBlock);
    ExactPlayHead playHead;
    reference.setPlayHead (&playHead);
    HostTransport transport (s.sampleRate);
    const auto ids = clapIds (plugin, reference);

    Render r;
    juce::Random random (0x5eed + (int64_t)s.length);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        r.input[ch].resize ((size_t)s.length);
        for (auto& x : r.input[ch])
            x = random.nextFloat() - 0.5f;
        r.clap[ch].assign ((size_t)s.length, 0.0f);
        r.reference[ch].assign ((size_t)s.length, 0.0f);
    }

    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    size_t nextChange = 0, nextSetting = 0, nextNote = 0;

    for (int64_t pos = 0, block = 0; pos < s.length; ++block)
    {
        for (; nextChange < s.changes.size() && s.changes[nextChange].at <= pos; ++nextChange)
        {
            EXPECT_EQ (s.changes[nextChange].at, pos) << "changes must come in time order";
            transport.apply (s.changes[nextChange]);
        }
        for (; nextSetting < s.settings.size() && s.settings[nextSetting].at <= pos; ++nextSetting)
        {
            const auto& setting = s.settings[nextSetting];
            EXPECT_EQ (setting.at, pos) << "settings must come in time order";
            auto* parameter = reference.parameters.getParameter (setting.id);
            const auto id = ids.find (setting.id);
            if (parameter == nullptr || id == ids.end())
            {
                ADD_FAILURE() << "no parameter " << setting.id;
                continue;
            }
            const float normalised = parameter->convertTo0to1 (setting.value);
            plugin.setParameter (id->second, normalised);
            parameter->setValueNotifyingHost (normalised);
        }

        // A change or a setting starts a block of its own, as a host splits its cycle there.
        int64_t end = std::min<int64_t> (s.length, pos + s.blockPlan[(size_t)block % s.blockPlan.size()]);
        if (nextChange < s.changes.size())
            end = std::min (end, s.changes[nextChange].at);
        if (nextSetting < s.settings.size())
            end = std::min (end, s.settings[nextSetting].at);
        const int n = (int)(end - pos);

        midi.clear();
        for (; nextNote < s.notes.size() && s.notes[nextNote].at < end; ++nextNote)
        {
            const auto& note = s.notes[nextNote];
            const auto frame = (uint32_t)(note.at - pos);
            const uint8_t status = note.on ? 0x90 : 0x80;
            if (note.asMidi)
                plugin.sendMidi (frame, status, (uint8_t)note.key, note.velocity);
            else if (note.on)
                plugin.noteOn (frame, note.key, note.velocity / 127.0);
            else
                plugin.noteOff (frame, note.key);
            const uint8_t bytes[3]{status, (uint8_t)note.key, note.velocity};
            midi.addEvent (bytes, 3, (int)frame);
        }

        const float* in[2]{r.input[0].data() + pos, r.input[1].data() + pos};
        float* out[2]{r.clap[0].data() + pos, r.clap[1].data() + pos};
        const auto hostTransport = s.hasTransport ? std::optional (transport.clap()) : std::nullopt;
        EXPECT_EQ (plugin.process (in, out, (uint32_t)n, hostTransport), 1 /* CLAP_PROCESS_CONTINUE */);

        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in[ch], n);
        playHead.position = s.hasTransport
                                ? juce::Optional<juce::AudioPlayHead::PositionInfo> (transport.info())
                                : juce::nullopt;
        reference.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (buffer.getReadPointer (ch), n, r.reference[(size_t)ch].data() + pos);

        transport.advance (n);
        pos = end;
    }
    plugin.deactivate();
    return r;
}

Render render (const Scenario& s)
{
    claphost::ClapInstance plugin;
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

const std::vector<int> irregularBlocks{480, 1, 333, 480, 17, 256};
const std::vector<int> unevenBlocks{480, 256, 1024, 37};
} // namespace

TEST (ClapPlugin, TheFactoryDescribesOneStereoEffectWithItsPorts)
{
    ASSERT_EQ (claphost::pluginCount(), 1u);
    const auto d = claphost::descriptor();
    EXPECT_EQ (d.id, "com.orvaneaudio.veln-tesso");
    EXPECT_EQ (d.name, "VELN Tesso");
    EXPECT_EQ (d.vendor, "Orvane Audio");
    EXPECT_EQ (d.version, "0.8.2");
    EXPECT_EQ (d.features, (std::vector<std::string>{"audio-effect", "stereo"}));
    // No web site, manual or support page of ours exists yet: no link at all, rather than a
    // made-up one.
    EXPECT_EQ (d.url, "");
    EXPECT_EQ (d.manualUrl, "");
    EXPECT_EQ (d.supportUrl, "");

    claphost::ClapInstance plugin;
    for (bool input : {true, false})
    {
        SCOPED_TRACE (input ? "input" : "output");
        const auto ports = plugin.audioPorts (input);
        ASSERT_EQ (ports.size(), 1u);
        EXPECT_EQ (ports[0].channelCount, 2u);
        EXPECT_EQ (ports[0].portType, claphost::flags::portStereo);
        EXPECT_TRUE (ports[0].flags & claphost::flags::audioPortIsMain);
    }

    const auto notes = plugin.notePorts (true);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_TRUE (notes[0].supportedDialects & claphost::flags::dialectClap);
    EXPECT_TRUE (notes[0].supportedDialects & claphost::flags::dialectMidi);
    EXPECT_TRUE (plugin.notePorts (false).empty());

    // The window, embedded through X11 as on Linux hosts, at its designed size.
    EXPECT_TRUE (plugin.hasGui ("x11"));
    EXPECT_EQ (plugin.guiSize ("x11"), std::optional (std::pair (900u, 490u)));
}

TEST (ClapPlugin, ParametersAsTheVst3ShowsThem)
{
    // Names and default texts as a VST3 host lists them; only the switches are stepped (the
    // wrapper marks choices as continuous values from 0 to 1, as the VST3 shows them).
    struct Expected
    {
        const char* name;
        const char* defaultText;
        bool stepped;
    };
    const Expected expected[] = {
        {"Attack", "Graze", false},  {"Rate", "1/8T", false},
        {"Hits", "3", false},        {"Attack Hold", "Off", true},
        {"Auto", "Off", false},      {"Length", "80", false},
        {"Intensity", "6.0", false}, {"Color", "25", false},
        {"Doppler", "2.5", false},   {"Sharpness", "40", false},
        {"Air", "24", false},        {"Distance", "30", false},
        {"Blend", "Slice", false},   {"Output", "Headphones", false},
        {"Low Hold", "Off", false},  {"Continuous", "On", true},
        {"Mix", "100", false},
    };

    claphost::ClapInstance plugin;
    VelnProcessor processor;
    const auto all = plugin.parameters();
    ASSERT_EQ (all.size(), std::size (expected));
    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& p = all[i];
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (p.name, expected[i].name);
        EXPECT_EQ (p.minimum, 0.0);
        EXPECT_EQ (p.maximum, 1.0);
        EXPECT_EQ (plugin.valueText (p.id, p.defaultValue), expected[i].defaultText);
        EXPECT_EQ (plugin.value (p.id), p.defaultValue);
        EXPECT_FLOAT_EQ ((float)p.defaultValue, processor.getParameters()[(int)i]->getDefaultValue());
        EXPECT_TRUE (p.flags & claphost::flags::paramIsAutomatable);
        EXPECT_EQ ((p.flags & claphost::flags::paramIsStepped) != 0, expected[i].stepped);
        EXPECT_FALSE (p.flags & (claphost::flags::paramIsHidden | claphost::flags::paramIsReadonly));
    }

    // Texts away from the defaults, and back from text to value, worked out from each range.
    const std::tuple<const char*, double, const char*> texts[] = {
        {"Attack", 0.0, "Blade"}, {"Attack", 1.0 / 3.0, "Shuriken"},
        {"Rate", 1.0, "1/32"},    {"Hits", 1.0, "8"},
        {"Hits", 0.0, "2"},       {"Intensity", 0.0, "-12.0"},
        {"Low Hold", 0.4, "120"}, {"Doppler", 0.5, "3.0"},
        {"Auto", 0.5, "4 Bars"},  {"Continuous", 0.0, "Off"},
    };
    for (const auto& [name, value, text] : texts)
    {
        SCOPED_TRACE (std::string (name) + " " + text);
        const auto p = plugin.parameter (name);
        ASSERT_TRUE (p);
        EXPECT_EQ (plugin.valueText (p->id, value), text);
        const auto back = plugin.textValue (p->id, text);
        ASSERT_TRUE (back);
        EXPECT_NEAR (*back, value, 1.0e-6);
    }
}

TEST (ClapPlugin, WithContinuousOffNoiseComesBackBitForBit)
{
    {
        // Continuous is on unless the host turns it off, so a host that plays hears the effect.
        const Scenario byDefault{.hasTransport = true,
                                 .changes = {transportAt (0, true, 120.0, {4, 4}, 0.0)}};
        const auto r = render (byDefault);
        EXPECT_TRUE (differs (r.clap, r.input, 0, byDefault.length));
    }

    // One instance goes through every rate and block plan, activated anew for each, as a host
    // reactivates a plug-in when its settings change.
    claphost::ClapInstance plugin;
    const std::vector<int> plans[] = {{1}, {64}, irregularBlocks, {4096}};
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& plan : plans)
            for (bool hasTransport : {false, true})
            {
                const Scenario s{.sampleRate = rate,
                                 .blockPlan = plan,
                                 .length = std::max (16384, 4 * plan[0]),
                                 .hasTransport = hasTransport,
                                 .settings = {{0, "continuous", 0.0f}},
                                 .changes = {transportAt (0, true, 120.0, {4, 4}, 3.0)}};
                SCOPED_TRACE (std::to_string (rate) + " Hz, first block " + std::to_string (plan[0]) +
                              (hasTransport ? ", rolling" : ", no transport"));
                const auto r = render (s, plugin);
                EXPECT_TRUE (sameBits (r.clap, r.input));
            }
}

TEST (ClapPlugin, NoteAttacksMatchTheProcessor)
{
    const Scenario cases[] = {
        {.name = "Blade, CLAP note 60 inside a block, speakers",
         .blockPlan = {512},
         .length = 72000,
         .settings =
             {{0, "continuous", 0}, {0, "rate", 3}, {0, "output", 0}, {0, "intensity", -3}, {0, "air", 50}},
         .notes = {noteOn (24100, 60, 127), noteOff (30000, 60)}},
        {.name = "Shuriken, MIDI note 61, duck and low hold, irregular blocks",
         .sampleRate = 44100.0,
         .blockPlan = irregularBlocks,
         .length = 66150,
         .settings =
             {{0, "continuous", 0}, {0, "hits", 5}, {0, "rate", 4}, {0, "blend", 1}, {0, "lowHold", 120}},
         .notes = {noteOn (10000, 61, 90, true), noteOff (12000, 61, true)}},
        {.name = "Whirlwind, CLAP note 62, 96 kHz in long blocks",
         .sampleRate = 96000.0,
         .blockPlan = {4096},
         .length = 240000,
         .settings = {{0, "continuous", 0}, {0, "rate", 3}, {0, "distance", 60}, {0, "length", 50}},
         .notes = {noteOn (40000, 62, 100), noteOff (41000, 62)}},
        {.name = "Graze, MIDI note 63 held for two beats, intensity automated during the hold",
         .blockPlan = {64},
         .length = 96000,
         .settings = {{0, "continuous", 0}, {0, "rate", 1}, {30016, "intensity", -9}},
         .notes = {noteOn (5000, 63, 127, true), noteOff (53000, 63, true)}},
        {.name = "another note plays the Attack parameter's type at a low velocity, host rolling",
         .length = 96000,
         .hasTransport = true,
         .settings = {{0, "continuous", 0}, {0, "attack", 1}, {0, "hits", 8}},
         .changes = {transportAt (0, true, 120.0, {4, 4}, 2.0)},
         .notes = {noteOn (20000, 64, 40), noteOff (20100, 64)}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = render (c);
        ASSERT_TRUE (differs (r.reference, r.input, 0, c.length)) << "no attack to compare";
        EXPECT_TRUE (sameBits (r.clap, r.reference));
    }
}

TEST (ClapPlugin, AttacksFollowTheHostsTransportThroughLocatesAndTempoChanges)
{
    struct Case
    {
        Scenario scenario;
        int64_t untouchedUntil;       // nothing may sound before this sample
        std::vector<int64_t> attacks; // an attack must sound around each, worked out by hand
        int64_t quarter;              // samples a quarter note, to bound the windows around them
    };

    const Case cases[] = {
        // Notes on the grid: from quarter 9.5 a locate to 30.25 during a held note, then 96 bpm.
        {{.name = "notes, 4/4 from the middle of bar 2, a locate into bar 7, then 96 bpm",
          .blockPlan = unevenBlocks,
          .length = 360000,
          .settings = {{0, "continuous", 0}, {0, "rate", 3}, {0, "hits", 5}},
          .changes = {transportAt (0, true, 120.0, {4, 4}, 9.5), locateAt (120000, 30.25),
                      tempoAt (192000, 96.0)},
          .notes = {noteOn (30000, 61, 110), noteOff (31000, 61), noteOn (70000, 63, 127),
                    noteOff (150000, 63), noteOn (230000, 60, 100), noteOff (231000, 60),
                    noteOn (300000, 62, 100), noteOff (301000, 62)}},
         30000,
         {},
         24000},
        // Auto, 4 Bars of 4/4 from bar 2: the last beat is quarter 15, 7 quarters of 24000 samples
        // on. A locate from quarter 18 to 25.5 at 240000 puts quarter 31 5.5 quarters later; at
        // quarter 32 (396000) the tempo goes to 150 bpm, and quarter 47 comes 15 quarters of
        // 19200 later.
        {{.name = "Auto 4 Bars, 4/4, a locate and a tempo change",
          .blockPlan = unevenBlocks,
          .length = 720000,
          .settings = {{0, "continuous", 0}, {0, "auto", 1}, {0, "rate", 3}},
          .changes = {transportAt (0, true, 120.0, {4, 4}, 8.0), locateAt (240000, 25.5),
                      tempoAt (396000, 150.0)}},
         168000 - 24000,
         {168000, 372000, 684000},
         24000},
        // Auto, 8 Bars of 3/4 are 24 quarters; from quarter 16 at 36000 samples a quarter, the
        // last beat (quarter 23) is 7 quarters on.
        {{.name = "Auto 8 Bars, 3/4 at 160 bpm, 96 kHz",
          .sampleRate = 96000.0,
          .blockPlan = {4096},
          .length = 300000,
          .settings = {{0, "continuous", 0}, {0, "auto", 2}, {0, "rate", 3}},
          .changes = {transportAt (0, true, 160.0, {3, 4}, 16.0)}},
         252000 - 36000,
         {252000},
         36000},
        // Continuous: stopped on quarter 14, rolling from 100000, stopped on quarter 18 and
        // restarted from bar 2.
        {{.name = "Continuous, stopped, started, stopped, restarted elsewhere",
          .blockPlan = unevenBlocks,
          .length = 320000,
          .settings = {{0, "continuous", 1}, {0, "attack", 2}, {0, "rate", 1}},
          .changes = {transportAt (0, false, 120.0, {4, 4}, 14.0), rollingAt (100000, true),
                      rollingAt (196000, false), transportAt (230000, true, 120.0, {4, 4}, 4.0)}},
         100000,
         {100000 + 24000, 230000 + 24000},
         24000},
    };

    for (auto c : cases)
    {
        c.scenario.hasTransport = true;
        SCOPED_TRACE (c.scenario.name);
        const auto r = render (c.scenario);
        EXPECT_TRUE (sameBits (r.clap, r.input, 0, c.untouchedUntil));
        ASSERT_TRUE (differs (r.reference, r.input, 0, c.scenario.length)) << "no attack to compare";
        for (auto at : c.attacks)
            EXPECT_TRUE (differs (r.clap, r.input, at - c.quarter, at + c.quarter)) << "no attack at " << at;
        EXPECT_TRUE (sameBits (r.clap, r.reference));
    }
}

TEST (ClapPlugin, StateSavedFromOneInstanceRestoresInAnother)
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

    claphost::ClapInstance a;
    const auto fromA = render (withSettings, a);
    const auto state = a.saveState();
    ASSERT_GT (state.size(), 256u) << "the state should come in several pieces";

    claphost::ClapInstance b;
    ASSERT_TRUE (b.loadState (state));
    // The host reads the restored values back, as it does to update its own controls.
    VelnProcessor processor;
    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.id);
        auto* parameter = processor.parameters.getParameter (s.id);
        const auto info = b.parameter (parameter->getName (100).toStdString());
        ASSERT_TRUE (info);
        EXPECT_NEAR (b.value (info->id), parameter->convertTo0to1 (s.value), 1.0e-6);
    }

    const auto fromB = render (plain, b);
    EXPECT_TRUE (sameBits (fromB.clap, fromA.clap));
    EXPECT_EQ (b.saveState(), state) << "a restored state saves as it came";

    const auto byDefault = render (plain);
    EXPECT_TRUE (differs (byDefault.clap, fromA.clap, 0, plain.length));
    EXPECT_FALSE (b.loadState ({})) << "an empty state is refused";
}
