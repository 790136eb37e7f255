#pragma once

#include "VelnProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Helpers shared by the processor, state and preset tests. */
namespace testutil
{
inline juce::RangedAudioParameter& param (VelnProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}

/** Sets a parameter from its value in its own units (index, 0/1, number, %, dB...). */
inline void setRaw (VelnProcessor& p, const char* id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

inline float raw (VelnProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

inline std::vector<float> normalisedValues (VelnProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

/** Deletes an editor as a host's plug-in wrapper does: the processor hears of it first, so it
    never names a window that is going away as its active editor. */
struct EditorDeleter
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        if (editor != nullptr)
            editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};
using OpenEditor = std::unique_ptr<juce::AudioProcessorEditor, EditorDeleter>;

/** Gives the processor a mono input and the stereo output, as a host does on a mono track. */
inline bool useMonoInput (juce::AudioProcessor& p)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return p.setBusesLayout (layout);
}

/** A play head that reports whatever the test puts in `info`; no value at all if `present` is false. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!present)
            return {};
        return info;
    }

    PositionInfo info;
    bool present = true;
};

/** Deterministic noise in -0.5..0.5. */
inline void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, random.nextFloat() - 0.5f);
}
} // namespace testutil
