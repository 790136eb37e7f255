// Loads the built VST3 bundle through JUCE's own VST3 hosting and checks what a DAW sees.
// None of the plug-in's classes are used here: only the module file.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>

namespace
{
// Each row holds a parameter's name and the text shown for its default value. The row number
// doubles as the index into getParameters(), so row 2 is Hits and row 15 is Continuous. Inserting
// or moving a row shifts the numbers the state test uses.
const char* const expectedParameters[][2] = {
    {"Attack", "Graze"}, {"Rate", "1/8T"},         {"Hits", "3"},        {"Attack Hold", "Off"},
    {"Auto", "Off"},     {"Length", "80"},         {"Intensity", "6.0"}, {"Color", "25"},
    {"Doppler", "2.5"},  {"Sharpness", "40"},      {"Air", "24"},        {"Distance", "30"},
    {"Blend", "Slice"},  {"Output", "Headphones"}, {"Low Hold", "Off"},  {"Continuous", "On"},
    {"Mix", "100"},
};

/** The bundle just built, or the one named by VELN_VST3_BUNDLE: the package test loads the
    bundle from an unpacked package. */
juce::String bundlePath()
{
    // An empty variable counts as unset, so both cases fall back to the path compiled in.
    const auto* fromEnvironment = std::getenv ("VELN_VST3_BUNDLE");
    return fromEnvironment != nullptr && *fromEnvironment != 0 ? juce::String (fromEnvironment)
                                                               : juce::String (VELN_VST3_BUNDLE);
}

class Vst3Host : public ::testing::Test
{
protected:
    // Runs once before the suite's tests. ASSERT_EQ returns from here on a mismatch, so found[0]
    // is read only when exactly one plug-in was found.
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath());
        ASSERT_EQ (found.size(), 1) << "no plug-in found in " << bundlePath();
        description = *found[0];
    }

    // EXPECT_NE records the failure but does not stop, so this can return null, and callers must
    // assert before they use the instance.
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // Returns the first parameter with exactly this name, or null. The instance keeps ownership of
    // the result.
    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance,
                                                         const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Static because SetUpTestSuite fills it once, while GoogleTest builds a new fixture object
    // for each test.
    static inline juce::PluginDescription description;
};
} // namespace

TEST_F (Vst3Host, DescriptionAsADawListsIt)
{
    EXPECT_EQ (description.name, "VELN Tesso");
    EXPECT_EQ (description.manufacturerName, "Orvane Audio");
    EXPECT_EQ (description.version, "0.8.2");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
}

TEST_F (Vst3Host, ParametersInOrderWithBypassAndMidiControllers)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "VELN Tesso");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());

    const auto& params = instance->getParameters();
    // Must stop the test on failure, since the loop below indexes params up to the table's last
    // row.
    ASSERT_GE (params.size(), (int)std::size (expectedParameters));
    for (int i = 0; i < (int)std::size (expectedParameters); ++i)
    {
        SCOPED_TRACE (expectedParameters[i][0]);
        EXPECT_EQ (params[i]->getName (100), expectedParameters[i][0]);
        EXPECT_EQ (params[i]->getCurrentValueAsText(), expectedParameters[i][1]);
        EXPECT_TRUE (params[i]->isAutomatable());
    }

    // Bypass is not in the table, so it is looked up by name. Zero means the plug-in starts out
    // active.
    auto* bypass = findParameter (*instance, "Bypass");
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getValue(), 0.0f);

    int midiControllers = 0;
    for (auto* p : params)
        if (p->getName (100).startsWith ("MIDI CC "))
            ++midiControllers;
    EXPECT_EQ (midiControllers, 2080);
    // 17 table rows + 1 Bypass + 2080 controllers = 2098, so a parameter that belongs to none of
    // these groups fails here.
    EXPECT_EQ (params.size(), (int)std::size (expectedParameters) + 1 + midiControllers);
}

TEST_F (Vst3Host, StateSavedFromOneInstanceRestoresInAnother)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    // Pairs of table row and normalised value: Hits goes to its maximum, Continuous to off.
    const std::pair<int, float> changes[] = {{0, 1.0f / 3.0f}, {2, 1.0f}, {6, 0.25f}, {14, 0.4f}, {15, 0.0f}};
    for (auto [index, value] : changes)
        a->getParameters()[index]->setValueNotifyingHost (value);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto b = load();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (state.getData(), (int)state.getSize());
    // Compares all rows, so a parameter that was left alone but altered by the restore is caught
    // too.
    for (int i = 0; i < (int)std::size (expectedParameters); ++i)
    {
        SCOPED_TRACE (expectedParameters[i][0]);
        EXPECT_EQ (b->getParameters()[i]->getCurrentValueAsText(),
                   a->getParameters()[i]->getCurrentValueAsText());
    }
    // The loop above would also pass if neither instance had taken the changes. These fixed texts
    // rule that out, because the defaults are "3" and "On".
    EXPECT_EQ (b->getParameters()[2]->getCurrentValueAsText(), "8");
    EXPECT_EQ (b->getParameters()[15]->getCurrentValueAsText(), "Off");
}

TEST_F (Vst3Host, WithoutAttacksNoiseComesBackBitForBit)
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
            // Continuous is on by default, and this test needs a plug-in with no attack running.
            // The MIDI buffer stays empty for the same reason.
            findParameter (*instance, "Continuous")->setValueNotifyingHost (0.0f);
            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);

            // The fixed seed repeats the same noise on every run, so a failure can be reproduced.
            juce::Random random (42);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            // About 8192 samples, but never fewer than 8 blocks: size 1 gives 8192 blocks, 17
            // gives 481, 512 gives 16, and 4096 gives 8 instead of 2.
            const int blocks = std::max (8, 8192 / blockSize);
            for (int b = 0; b < blocks; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
                // processBlock overwrites its buffer, so the input has to be copied first.
                const juce::AudioBuffer<float> original (buffer);

                instance->processBlock (buffer, midi);

                // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f are equal as
                // numbers but differ here.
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

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Must outlive RUN_ALL_TESTS, because the tests create JUCE objects that need its message
    // manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
