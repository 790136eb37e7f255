#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Reads a parameter value as a host shows it ("Shuriken", "1/16", "on", "120", "Off",
    "-3.5"), strictly: an unknown choice or a number out of range is an error.
    Returns an error message, or an empty string with `normalised` set. */
juce::String normalisedFromText (juce::RangedAudioParameter& parameter, const juce::String& text,
                                 float& normalised);

/** Finds a parameter by identifier; returns an error message if there is none. */
juce::String findParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                            juce::RangedAudioParameter*& found);
