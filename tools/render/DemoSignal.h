#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The built-in demo: a few bars of drums under a sustained chord, made in code so that
    renders are reproducible anywhere. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double bpm, double quarterNotes);

/** The demo's length in quarter notes: `bars` bars of the time signature. */
double demoQuarterNotes (int bars, int numerator, int denominator);
