/*
 * Checks the processor's parameters from the host's side: their order, ids, texts, ranges,
 * defaults, stored choice indices and rounding. Each test builds its own processor, so a value set
 * in one can't disturb the defaults another reads. Most tests walk a table of expected rows and
 * name the current row in the trace, so a failure inside the loop says which parameter it belongs
 * to. Values appear in two scales: the parameter's own units, and the 0 to 1 scale that hosts
 * send.
 */
#include "ProcessorTestUtils.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace
{
struct ParameterCase
{
    const char* id;
    const char* name;
    // Holds the value's text alone: the unit is compared separately through the label, so Length
    // expects "80" here and "%" there.
    const char* defaultText;
    const char* label;
};

// The host's parameter order, with what a fresh instance shows.
const ParameterCase parameterTable[] = {
    {"attack", "Attack", "Graze", ""},
    {"rate", "Rate", "1/8T", ""},
    {"hits", "Hits", "3", ""},
    {"trigger", "Attack Hold", "Off", ""},
    {"auto", "Auto", "Off", ""},
    {"length", "Length", "80", "%"},
    {"intensity", "Intensity", "6.0", "dB"},
    {"colour", "Color", "25", "%"},
    {"doppler", "Doppler", "2.5", "st"},
    {"sharpness", "Sharpness", "40", "%"},
    {"air", "Air", "24", "%"},
    {"distance", "Distance", "30", "cm"},
    {"blend", "Blend", "Slice", ""},
    {"output", "Output", "Headphones", ""},
    {"lowHold", "Low Hold", "Off", "Hz"},
    {"continuous", "Continuous", "On", ""},
    {"mix", "Mix", "100", "%"},
};
} // namespace

TEST (Parameters, FreshProcessorListsAllSeventeenInOrderWithDefaults)
{
    VelnProcessor p;
    const auto& params = p.getParameters();
    // Must stop the test on a mismatch, because the loop runs to the processor's count and would
    // read past the table's end if there were more parameters than rows.
    ASSERT_EQ (params.size(), (int)std::size (parameterTable));

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = parameterTable[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (ranged->paramID, expected.id);
        // The argument is a maximum length; 100 is far above the longest name in the table, so no
        // name is cut short.
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_EQ (ranged->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (ranged->getLabel(), expected.label);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }
}

TEST (Parameters, RangesAndDefaultsInTheirOwnUnits)
{
    struct RangeCase
    {
        const char* id;
        float start, end, interval, defaultValue;
    };
    // Only parameters with a numeric scale have rows; the choices and switches are covered by
    // their texts elsewhere.
    const RangeCase cases[] = {
        {"length", 20, 100, 1, 80},    {"intensity", -12, 6, 0.1f, 6}, {"colour", 0, 100, 1, 25},
        {"doppler", 0, 6, 0.1f, 2.5f}, {"sharpness", 0, 100, 1, 40},   {"air", 0, 100, 1, 24},
        {"distance", 10, 100, 1, 30},  {"lowHold", 0, 300, 1, 0},      {"mix", 0, 100, 1, 100},
        {"hits", 2, 8, 1, 3},
    };

    VelnProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto& range = param (p, c.id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_NEAR (range.interval, c.interval, 1e-6);
        // A skew of 1 makes the 0 to 1 scale linear, which the step test below relies on when it
        // turns units into host values by plain division.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        // The raw value is in the parameter's units: 80 for Length, not the 0.75 a host would see.
        EXPECT_FLOAT_EQ (raw (p, c.id), c.defaultValue);
    }
}

TEST (Parameters, ValueTexts)
{
    struct TextCase
    {
        const char* id;
        float value;
        const char* text;
    };
    // Low Hold reads "Off" at 19 and a number from 20 on, so both sides of that edge have a row.
    // For choices the value is an index: 1 is the second attack.
    const TextCase cases[] = {
        {"lowHold", 19.0f, "Off"},  {"lowHold", 20.0f, "20"},     {"lowHold", 120.0f, "120"},
        {"lowHold", 300.0f, "300"}, {"lowHold", 0.0f, "Off"},     {"intensity", -12.0f, "-12.0"},
        {"intensity", 0.0f, "0.0"}, {"doppler", 6.0f, "6.0"},     {"doppler", 0.1f, "0.1"},
        {"length", 20.0f, "20"},    {"distance", 100.0f, "100"},  {"attack", 1.0f, "Shuriken"},
        {"rate", 5.0f, "1/32"},     {"output", 0.0f, "Speakers"}, {"auto", 2.0f, "8 Bars"},
        {"hits", 8.0f, "8"},        {"trigger", 1.0f, "On"},      {"blend", 2.0f, "Layer"},
    };

    VelnProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        // Every row sets its own value before reading the text, so sharing one processor doesn't
        // make the rows depend on their order.
        setRaw (p, c.id, c.value);
        EXPECT_EQ (param (p, c.id).getCurrentValueAsText(), c.text);
    }
}

TEST (Parameters, ChoiceCodesNameTheIndicesSessionsStore)
{
    // Sessions and preset files store a choice's index. The index each choice has always been
    // stored under must still name that choice, and the engine's code for it must be that index.
    struct CodeCase
    {
        const char* id;
        int stored;
        const char* text;
        int32_t code;
    };
    const CodeCase cases[] = {
        {"attack", 0, "Blade", choiceIndex (AttackType::blade)},
        {"attack", 1, "Shuriken", choiceIndex (AttackType::shuriken)},
        {"attack", 2, "Whirlwind", choiceIndex (AttackType::whirlwind)},
        {"attack", 3, "Graze", choiceIndex (AttackType::graze)},
        {"blend", 0, "Slice", choiceIndex (BlendMode::slice)},
        {"blend", 1, "Duck", choiceIndex (BlendMode::duck)},
        {"blend", 2, "Layer", choiceIndex (BlendMode::layer)},
        {"output", 0, "Speakers", choiceIndex (OutputMode::speakers)},
        {"output", 1, "Headphones", choiceIndex (OutputMode::headphones)},
    };

    VelnProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.text);
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (p, c.id));
        ASSERT_NE (choice, nullptr);
        ASSERT_LT (c.stored, choice->choices.size());
        EXPECT_EQ (choice->choices[c.stored], c.text);
        EXPECT_EQ (c.code, c.stored);
    }
    // The rows above would still pass if a choice were appended; these counts fail then, so that a
    // new choice gets its own row.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "attack")).choices.size(), 4);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "blend")).choices.size(), 3);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "output")).choices.size(), 2);
}

TEST (Parameters, HostValuesSnapToTheStep)
{
    VelnProcessor p;
    // Intensity spans 18 dB from -12, so 2.04 dB is sent as 14.04 / 18 = 0.78.
    auto& intensity = param (p, "intensity");
    // 2.04 dB lies between the 2.0 and 2.1 steps, nearer 2.0; 2.07 nearer 2.1.
    intensity.setValueNotifyingHost ((2.04f + 12.0f) / 18.0f);
    EXPECT_NEAR (raw (p, "intensity"), 2.0f, 1e-4);
    intensity.setValueNotifyingHost ((2.07f + 12.0f) / 18.0f);
    EXPECT_NEAR (raw (p, "intensity"), 2.1f, 1e-4);

    auto& length = param (p, "length");
    // 55.4 becomes 35.4 / 80 = 0.4425 on the host's scale, and the step of 1 brings it back as 55.
    length.setValueNotifyingHost ((55.4f - 20.0f) / 80.0f);
    EXPECT_FLOAT_EQ (raw (p, "length"), 55.0f);
}

TEST (Parameters, TypingOffIntoLowHoldGivesZero)
{
    VelnProcessor p;
    auto& lowHold = param (p, "lowHold");
    // Moves away from the default first: Low Hold starts at 0, so without this the check for "Off"
    // would pass even if the text did nothing.
    setRaw (p, "lowHold", 150.0f);
    lowHold.setValueNotifyingHost (lowHold.getValueForText ("Off"));
    EXPECT_FLOAT_EQ (raw (p, "lowHold"), 0.0f);
    // Text converts to the host's scale, not to Hz: "85" gives 85 / 300, about 0.283, which can be
    // passed straight on.
    lowHold.setValueNotifyingHost (lowHold.getValueForText ("85"));
    EXPECT_FLOAT_EQ (raw (p, "lowHold"), 85.0f);
}
