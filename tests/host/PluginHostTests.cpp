// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting and checks what a DAW
// sees. None of the plug-in's classes are used here: only the built modules. JUCE hosts no CLAP:
// the formats' agreement loads the CLAP module with our own CLAP host (tests/clap).

#include "ClapInstance.h"
#include "WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
const char* const expectedParameters[][2] = {
    {"Attack", "Graze"}, {"Rate", "1/8T"},         {"Hits", "3"},        {"Attack Hold", "Off"},
    {"Auto", "Off"},     {"Length", "80"},         {"Intensity", "6.0"}, {"Color", "25"},
    {"Doppler", "2.5"},  {"Sharpness", "40"},      {"Air", "24"},        {"Distance", "30"},
    {"Blend", "Slice"},  {"Output", "Headphones"}, {"Low Hold", "Off"},  {"Continuous", "On"},
    {"Mix", "100"},
};

/** The bundle just built, or the one named by the environment variable: the package test
    loads the bundles from an unpacked package. */
juce::String bundlePath (const char* environmentVariable, const char* built)
{
    const auto* fromEnvironment = std::getenv (environmentVariable);
    return fromEnvironment != nullptr && *fromEnvironment != 0 ? juce::String (fromEnvironment)
                                                               : juce::String (built);
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
{
    if (name == "LV2")
        return std::make_unique<juce::LV2PluginFormat>();
    return std::make_unique<juce::VST3PluginFormat>();
}

juce::String bundleOf (const juce::String& formatName)
{
    return formatName == "LV2" ? bundlePath ("VELN_LV2_BUNDLE", VELN_LV2_BUNDLE)
                               : bundlePath ("VELN_VST3_BUNDLE", VELN_VST3_BUNDLE);
}

/** One format's plug-in, found once per format. JUCE's LV2 hosting keeps its world of bundles in
    the format object, so each host keeps its format alive as long as its instances. */
struct LoadedFormat
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
    juce::String problem;

    explicit LoadedFormat (const juce::String& name)
        : format (makeFormat (name))
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, bundleOf (name));
        if (found.size() == 1)
            description = *found[0];
        else
            problem = juce::String (found.size()) + " plug-ins found in " + bundleOf (name);
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static LoadedFormat& get (const juce::String& name)
    {
        static std::map<juce::String, std::unique_ptr<LoadedFormat>> formats;
        auto& entry = formats[name];
        if (entry == nullptr)
            entry = std::make_unique<LoadedFormat> (name);
        return *entry;
    }
};

/** LV2 gives hosts a parameter's choices but no text for its other values: hosts show numbers. */
juce::String lv2HostText (int index)
{
    const juce::String name (expectedParameters[index][0]);
    if (name == "Intensity")
        return "6";
    if (name == "Low Hold")
        return "0";
    return expectedParameters[index][1];
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

class PluginHost : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        plugin = &LoadedFormat::get (GetParam());
        ASSERT_TRUE (plugin->problem.isEmpty()) << plugin->problem;
    }

    bool isLv2() const { return juce::String (GetParam()) == "LV2"; }
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        return plugin->load (sampleRate, blockSize);
    }

    LoadedFormat* plugin = nullptr;
};
} // namespace

INSTANTIATE_TEST_SUITE_P (Formats, PluginHost, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

TEST_P (PluginHost, DescriptionAsADawListsIt)
{
    const auto& description = plugin->description;
    EXPECT_EQ (description.name, "VELN Tesso");
    EXPECT_EQ (description.manufacturerName, "Orvane Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, GetParam());
    // JUCE's LV2 hosting reads neither version nor category (the bundle test checks both).
    if (!isLv2())
    {
        EXPECT_EQ (description.version, "0.8.2");
        EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    }
}

// Both formats show the seventeen parameters and a Bypass: the VST3 wrapper's own, or the LV2's
// "enabled" port, which hosts show as a bypass. The VST3 keeps the parameters in order and adds
// the MIDI controller parameters a VST3 host maps MIDI controllers with. LV2 carries MIDI itself,
// and its parameters have no order of their own (JUCE's hosting lists them by identifier).
TEST_P (PluginHost, ParametersAsEachFormatShowsThem)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "VELN Tesso");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), (int)std::size (expectedParameters));
    for (int i = 0; i < (int)std::size (expectedParameters); ++i)
    {
        SCOPED_TRACE (expectedParameters[i][0]);
        auto* p = isLv2() ? findParameter (*instance, expectedParameters[i][0]) : params[i];
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), expectedParameters[i][0]);
        EXPECT_EQ (p->getCurrentValueAsText(),
                   isLv2() ? lv2HostText (i) : juce::String (expectedParameters[i][1]));
        EXPECT_TRUE (p->isAutomatable());
    }

    auto* bypass = findParameter (*instance, "Bypass");
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getValue(), 0.0f);

    if (isLv2())
    {
        EXPECT_EQ (params.size(), 1 + (int)std::size (expectedParameters));
        return;
    }

    int midiControllers = 0;
    for (auto* p : params)
        if (p->getName (100).startsWith ("MIDI CC "))
            ++midiControllers;
    EXPECT_EQ (midiControllers, 2080);
    EXPECT_EQ (params.size(), (int)std::size (expectedParameters) + 1 + midiControllers);
}

// An LV2 plug-in hears of parameter changes, and tells the host of its own, in messages that
// travel with the audio; a host runs it before it saves or shows a state.
void runOneBlock (juce::AudioPluginInstance& instance)
{
    instance.setPlayConfigDetails (2, 2, 48000.0, 512);
    instance.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance.processBlock (buffer, midi);
    instance.releaseResources();
}

TEST_P (PluginHost, StateSavedFromOneInstanceRestoresInAnother)
{
    const auto ours = [] (juce::AudioPluginInstance& instance, int index)
    { return findParameter (instance, expectedParameters[index][0]); };

    auto a = load();
    ASSERT_NE (a, nullptr);
    const std::pair<int, float> changes[] = {{0, 1.0f / 3.0f}, {2, 1.0f}, {6, 0.25f}, {14, 0.4f}, {15, 0.0f}};
    for (auto [index, value] : changes)
        ours (*a, index)->setValueNotifyingHost (value);
    runOneBlock (*a);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto b = load();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (state.getData(), (int)state.getSize());
    runOneBlock (*b);
    for (int i = 0; i < (int)std::size (expectedParameters); ++i)
    {
        SCOPED_TRACE (expectedParameters[i][0]);
        EXPECT_EQ (ours (*b, i)->getCurrentValueAsText(), ours (*a, i)->getCurrentValueAsText());
    }
    EXPECT_EQ (ours (*b, 0)->getCurrentValueAsText(), "Shuriken");
    EXPECT_EQ (ours (*b, 2)->getCurrentValueAsText(), "8");
    EXPECT_EQ (ours (*b, 15)->getCurrentValueAsText(), "Off");
}

// The window opens inside the host at its designed size: in LV2, through the plug-in's X11 UI.
TEST_P (PluginHost, TheWindowOpensAtItsDesignedSize)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 490);
    editor.reset();
}

TEST_P (PluginHost, WithoutAttacksNoiseComesBackBitForBit)
{
    const double sampleRates[] = {44100.0, 48000.0, 96000.0};
    const int blockSizes[] = {1, 17, 512, 4096};

    for (double sampleRate : sampleRates)
    {
        for (int blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize));
            auto instance = load (sampleRate, blockSize);
            ASSERT_NE (instance, nullptr);
            findParameter (*instance, "Continuous")->setValueNotifyingHost (0.0f);
            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);

            juce::Random random (42);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            const int blocks = std::max (8, 8192 / blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
                const juce::AudioBuffer<float> original (buffer);

                instance->processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch),
                                            sizeof (float) * (size_t)blockSize),
                               0)
                        << "block " << b << ", channel " << ch;
            }
            instance->releaseResources();
        }
    }
}

namespace
{
/** A host transport in 4/4 rolling at a fixed tempo from a given beat, as a host reports it for
    each block. */
class RollingPlayHead final : public juce::AudioPlayHead
{
public:
    RollingPlayHead (double bpmIn, double sampleRateIn, double startBeat)
        : bpm (bpmIn)
        , sampleRate (sampleRateIn)
        , start (startBeat)
    {
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature{4, 4});
        const double ppq = start + (double)sample * bpm / 60.0 / sampleRate;
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBarCount ((juce::int64)std::floor (ppq / 4.0));
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double)sample / sampleRate);
        return info;
    }

    juce::int64 sample = 0;

private:
    double bpm, sampleRate, start;
};

struct AttackScene
{
    const char* name;
    std::vector<std::pair<const char*, float>> parameters; // name, normalised value
    int noteNumber;                                        // -1: no note
    double startBeat;
};

struct Rendered
{
    std::vector<float> output;
    bool changedTheSound = false;
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int sceneLength = 96000;
constexpr int noteOn = 4800, noteOff = 57600;

/** The scene's input for the block from sample `first`: noise over a low sine. */
void fillSceneInput (juce::AudioBuffer<float>& buffer, int first, juce::Random& random)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float tone =
            0.3f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 80.0 * (first + i) / sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f));
    }
}

/** Two seconds of noise over a low sine through the plug-in, a note held from 0.1 s to 1.2 s. */
Rendered render (LoadedFormat& plugin, const AttackScene& scene)
{
    auto instance = plugin.load (sampleRate, blockSize);
    if (instance == nullptr)
        return {};

    for (const auto& [name, value] : scene.parameters)
    {
        auto* parameter = findParameter (*instance, name);
        EXPECT_NE (parameter, nullptr) << name;
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (value);
    }

    RollingPlayHead playHead (120.0, sampleRate, scene.startBeat);
    instance->setPlayHead (&playHead);
    instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    juce::Random random (7);
    Rendered result;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < sceneLength / blockSize; ++block)
    {
        const int first = block * blockSize;
        fillSceneInput (buffer, first, random);

        juce::MidiBuffer midi;
        if (scene.noteNumber >= 0)
        {
            if (noteOn >= first && noteOn < first + blockSize)
                midi.addEvent (juce::MidiMessage::noteOn (1, scene.noteNumber, (juce::uint8)110),
                               noteOn - first);
            if (noteOff >= first && noteOff < first + blockSize)
                midi.addEvent (juce::MidiMessage::noteOff (1, scene.noteNumber), noteOff - first);
        }

        const juce::AudioBuffer<float> input (buffer);
        instance->processBlock (buffer, midi);
        playHead.sample += blockSize;
        for (int ch = 0; ch < 2; ++ch)
        {
            result.output.insert (result.output.end(), buffer.getReadPointer (ch),
                                  buffer.getReadPointer (ch) + blockSize);
            result.changedTheSound =
                result.changedTheSound || std::memcmp (buffer.getReadPointer (ch), input.getReadPointer (ch),
                                                       sizeof (float) * (size_t)blockSize) != 0;
        }
    }
    instance->releaseResources();
    return result;
}

/** The same scene through the CLAP module in our own CLAP host: the transport as a CLAP host
    sends it with every block, the note as CLAP note events. */
Rendered renderClap (const AttackScene& scene)
{
    claphost::ClapInstance instance;
    for (const auto& [name, value] : scene.parameters)
    {
        const auto parameter = instance.parameter (name);
        EXPECT_TRUE (parameter.has_value()) << name;
        if (parameter)
            instance.setParameter (parameter->id, value);
    }
    instance.flushParameters();
    instance.activate (sampleRate, blockSize);

    RollingPlayHead playHead (120.0, sampleRate, scene.startBeat);
    const auto fixedPoint = [] (double x) { return (int64_t)std::llround (x * 2147483648.0); };

    juce::Random random (7);
    Rendered result;
    juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
    for (int block = 0; block < sceneLength / blockSize; ++block)
    {
        const int first = block * blockSize;
        fillSceneInput (input, first, random);

        if (scene.noteNumber >= 0)
        {
            if (noteOn >= first && noteOn < first + blockSize)
                instance.noteOn ((uint32_t)(noteOn - first), (int16_t)scene.noteNumber, 110.0 / 127.0);
            if (noteOff >= first && noteOff < first + blockSize)
                instance.noteOff ((uint32_t)(noteOff - first), (int16_t)scene.noteNumber);
        }

        const auto position = *playHead.getPosition();
        claphost::Transport transport;
        transport.playing = position.getIsPlaying();
        transport.tempo = *position.getBpm();
        transport.songPosBeats = fixedPoint (*position.getPpqPosition());
        transport.songPosSeconds = fixedPoint (*position.getTimeInSeconds());
        transport.barStart = fixedPoint (*position.getPpqPositionOfLastBarStart());
        transport.barNumber = (int32_t)*position.getBarCount();

        const float* in[2]{input.getReadPointer (0), input.getReadPointer (1)};
        float* out[2]{output.getWritePointer (0), output.getWritePointer (1)};
        instance.process (in, out, blockSize, transport);
        playHead.sample += blockSize;
        for (int ch = 0; ch < 2; ++ch)
        {
            result.output.insert (result.output.end(), out[ch], out[ch] + blockSize);
            result.changedTheSound = result.changedTheSound ||
                                     std::memcmp (out[ch], in[ch], sizeof (float) * (size_t)blockSize) != 0;
        }
    }
    return result;
}

/** Where two renders of a scene differ: how many samples, and the first. */
::testing::AssertionResult sameSound (const Rendered& actual, const Rendered& expected)
{
    if (actual.output.size() != expected.output.size() || actual.output.empty())
        return ::testing::AssertionFailure()
               << actual.output.size() << " samples instead of " << expected.output.size();
    size_t differing = 0, first = actual.output.size();
    for (size_t i = 0; i < actual.output.size(); ++i)
        if (std::memcmp (&actual.output[i], &expected.output[i], sizeof (float)) != 0)
            if (differing++ == 0)
                first = i;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " samples differ, the first at sample " << first % (size_t)sceneLength
           << " of channel " << first / (size_t)sceneLength;
}
} // namespace

// The same input, parameters, notes and host transport through every format: the LV2 and the CLAP
// must sound exactly like the VST3, attacks, grid and Auto included.
TEST (FormatsAgree, TheLv2AndTheClapSoundExactlyLikeTheVst3)
{
    auto& vst3 = LoadedFormat::get ("VST3");
    auto& lv2 = LoadedFormat::get ("LV2");
    ASSERT_TRUE (vst3.problem.isEmpty()) << vst3.problem;
    ASSERT_TRUE (lv2.problem.isEmpty()) << lv2.problem;

    const std::vector<AttackScene> scenes = {
        {"Blade note", {{"Continuous", 0.0f}}, 60, 0.0},
        {"Shuriken note mid-bar", {{"Continuous", 0.0f}, {"Rate", 0.6f}}, 61, 2.37},
        {"Whirlwind note, Layer, Speakers",
         {{"Continuous", 0.0f}, {"Blend", 1.0f}, {"Output", 0.0f}},
         62,
         5.5},
        {"Graze note", {{"Continuous", 0.0f}, {"Doppler", 1.0f}}, 63, 1.0},
        {"Auto 4 Bars towards a phrase's end", {{"Auto", 0.5f}}, -1, 12.5},
        {"Continuous while playing", {{"Continuous", 1.0f}}, -1, 0.25},
    };

    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (scene.name);
        const auto vst3Render = render (vst3, scene);
        EXPECT_TRUE (vst3Render.changedTheSound) << "the scene starts no attack";
        EXPECT_TRUE (sameSound (render (lv2, scene), vst3Render)) << "LV2";
        EXPECT_TRUE (sameSound (renderClap (scene), vst3Render)) << "CLAP";
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
