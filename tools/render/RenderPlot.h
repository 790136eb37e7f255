#pragma once

#include "RenderTrace.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The SVG picture of a render: its passes from above, and its levels, attacks and passes
    against time, headed by the render's name (its output file's). */
juce::String makeRenderPlot (const RenderTrace& trace, const juce::AudioBuffer<float>& input,
                             const juce::AudioBuffer<float>& output, const juce::String& name);
