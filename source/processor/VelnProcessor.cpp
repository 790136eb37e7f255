/*
 * Declares the plug-in's parameters and answers the host's fixed questions about name, tail, MIDI,
 * programs and bus layouts. createParameterLayout runs in the constructor's initialiser list, so
 * the parameter tree exists before the constructor body looks up each value by its identifier. The
 * pointers found there are kept in members, which saves a search by string at each read. An
 * identifier is thus spelled in both places, and the two must change together.
 */
#include "VelnProcessor.h"

namespace
{
// The unit becomes the label and the text function returns the bare number, so 2.5 with one
// decimal reads "2.5" and "st" is kept apart. `decimals` is captured by value because the function
// outlives this call.
juce::AudioParameterFloatAttributes withUnit (const char* unit, int decimals)
{
    return juce::AudioParameterFloatAttributes().withLabel (unit).withStringFromValueFunction (
        [decimals] (float value, int) { return juce::String (value, decimals); });
}

// The 1 is the version hint, which JUCE's Audio Unit wrapper uses in ordering parameters; changing
// it for an existing parameter could move that parameter.
juce::ParameterID pid (const char* identifier)
{
    return {identifier, 1};
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VelnProcessor::createParameterLayout()
{
    using Choice = juce::AudioParameterChoice;
    using Float = juce::AudioParameterFloat;
    using Range = juce::NormalisableRange<float>;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The choices of "attack", "blend" and "output" in the order of their codes.
    layout.add (std::make_unique<Choice> (pid ("attack"), "Attack",
                                          juce::StringArray{"Blade", "Shuriken", "Whirlwind", "Graze"},
                                          choiceIndex (AttackType::graze)));
    // The default is an index counted from 0, so 2 selects "1/8T". A choice inserted ahead of it
    // would shift both the default and the meaning of saved indices.
    layout.add (std::make_unique<Choice> (
        pid ("rate"), "Rate", juce::StringArray{"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}, 2));
    layout.add (std::make_unique<juce::AudioParameterInt> (pid ("hits"), "Hits", 2, 8, 3));
    layout.add (std::make_unique<juce::AudioParameterBool> (pid ("trigger"), "Attack Hold", false));
    layout.add (
        std::make_unique<Choice> (pid ("auto"), "Auto", juce::StringArray{"Off", "4 Bars", "8 Bars"}, 0));
    layout.add (std::make_unique<Float> (pid ("length"), "Length", Range (20.0f, 100.0f, 1.0f), 80.0f,
                                         withUnit ("%", 0)));
    layout.add (std::make_unique<Float> (pid ("intensity"), "Intensity", Range (-12.0f, 6.0f, 0.1f), 6.0f,
                                         withUnit ("dB", 1)));
    // Saved states and the lookup in the constructor go by the identifier "colour"; "Color" is
    // only the displayed name.
    layout.add (std::make_unique<Float> (pid ("colour"), "Color", Range (0.0f, 100.0f, 1.0f), 25.0f,
                                         withUnit ("%", 0)));
    layout.add (std::make_unique<Float> (pid ("doppler"), "Doppler", Range (0.0f, 6.0f, 0.1f), 2.5f,
                                         withUnit ("st", 1)));
    layout.add (std::make_unique<Float> (pid ("sharpness"), "Sharpness", Range (0.0f, 100.0f, 1.0f), 40.0f,
                                         withUnit ("%", 0)));
    layout.add (
        std::make_unique<Float> (pid ("air"), "Air", Range (0.0f, 100.0f, 1.0f), 24.0f, withUnit ("%", 0)));
    layout.add (std::make_unique<Float> (pid ("distance"), "Distance", Range (10.0f, 100.0f, 1.0f), 30.0f,
                                         withUnit ("cm", 0)));
    layout.add (std::make_unique<Choice> (pid ("blend"), "Blend", juce::StringArray{"Slice", "Duck", "Layer"},
                                          choiceIndex (BlendMode::slice)));
    layout.add (std::make_unique<Choice> (pid ("output"), "Output",
                                          juce::StringArray{"Speakers", "Headphones"},
                                          choiceIndex (OutputMode::headphones)));

    // Only the text changes below 20: a value of 19 reads "Off" and 20 reads "20", but the
    // parameter still holds 19.
    auto lowHoldAttributes =
        juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (
            [] (float value, int)
            { return value < 20.0f ? juce::String ("Off") : juce::String (juce::roundToInt (value)); });
    layout.add (std::make_unique<Float> (pid ("lowHold"), "Low Hold", Range (0.0f, 300.0f, 1.0f), 0.0f,
                                         lowHoldAttributes));

    layout.add (std::make_unique<juce::AudioParameterBool> (pid ("continuous"), "Continuous", true));
    layout.add (
        std::make_unique<Float> (pid ("mix"), "Mix", Range (0.0f, 100.0f, 1.0f), 100.0f, withUnit ("%", 0)));

    return layout;
}

// `presetState` is handed `parameters`, so `parameters` must be built first; the declaration order
// in the header decides that, not this list.
VelnProcessor::VelnProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "VelnTesso", createParameterLayout())
    , presetState (*this, parameters)
{
    // The pointers stay valid as long as `parameters` lives, and an unknown identifier would give
    // null. Values come in plain units, not 0 to 1: by default "length" reads 80.0 and "rate" 2.0,
    // its choice index.
    attackParam = parameters.getRawParameterValue ("attack");
    rateParam = parameters.getRawParameterValue ("rate");
    hitsParam = parameters.getRawParameterValue ("hits");
    triggerParam = parameters.getRawParameterValue ("trigger");
    continuousParam = parameters.getRawParameterValue ("continuous");
    autoParam = parameters.getRawParameterValue ("auto");
    lengthParam = parameters.getRawParameterValue ("length");
    intensityParam = parameters.getRawParameterValue ("intensity");
    colourParam = parameters.getRawParameterValue ("colour");
    dopplerParam = parameters.getRawParameterValue ("doppler");
    sharpnessParam = parameters.getRawParameterValue ("sharpness");
    airParam = parameters.getRawParameterValue ("air");
    distanceParam = parameters.getRawParameterValue ("distance");
    blendParam = parameters.getRawParameterValue ("blend");
    outputParam = parameters.getRawParameterValue ("output");
    lowHoldParam = parameters.getRawParameterValue ("lowHold");
    mixParam = parameters.getRawParameterValue ("mix");
}

VelnProcessor::~VelnProcessor() = default;

const juce::String VelnProcessor::getName() const
{
    return "VELN Tesso";
}
void VelnProcessor::releaseResources() {}
// Tells the host how long sound may go on after the input ends; a host may cut whatever rings
// beyond it.
double VelnProcessor::getTailLengthSeconds() const
{
    return 0.3;
}
bool VelnProcessor::acceptsMidi() const
{
    return true;
}
bool VelnProcessor::producesMidi() const
{
    return false;
}
bool VelnProcessor::hasEditor() const
{
    return true;
}
int VelnProcessor::getNumPrograms()
{
    return 1;
}
int VelnProcessor::getCurrentProgram()
{
    return 0;
}
void VelnProcessor::setCurrentProgram (int) {}
void VelnProcessor::changeProgramName (int, const juce::String&) {}

// VST3 publishes the one program as a program list, and a program without a name fails
// the format's validator.
const juce::String VelnProcessor::getProgramName (int index)
{
    return index == 0 ? "Default" : juce::String();
}

// The output must be stereo, while the input may also be mono. A disabled input matches neither
// set and is refused.
bool VelnProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono();
}
