#pragma once

#include "VelnProcessor.h"

/** Applies a preset file or a saved session state to the processor. Returns an empty string on
    success, else one line that says why the file was not applied. */
juce::String loadState (VelnProcessor& processor, const juce::File& file);
