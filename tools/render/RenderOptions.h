#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A moment in the render: a beat position on the host timeline, or an exact sample index. */
struct RenderTime
{
    bool inSamples = false;
    double value = 0.0;
};

struct NoteAction
{
    RenderTime at, length;
    int note = 60, velocity = 100;
};

struct ControllerAction
{
    RenderTime at;
    int controller = 0, value = 0;
};

struct HoldAction
{
    RenderTime at, length;
};

struct ParameterAction
{
    RenderTime at;
    juce::String id, valueText;
};

struct RenderOptions
{
    juce::File input;  // none: the built-in demo
    juce::File output; // none: no WAV (only a picture was asked for)
    juce::File stateFile;
    juce::File plot;         // none: no picture
    double sampleRate = 0.0; // 0 = the input's rate, or 48 kHz for the demo
    int blockSize = 512;
    double tempo = 120.0;
    int numerator = 4, denominator = 4;
    bool transport = true, playing = true;
    double startBeat = 0.0;
    double tailSeconds = 0.5;
    int demoBars = 4; // bars of the time signature
    int bitsPerSample = 32;
    bool quiet = false, help = false;

    std::vector<std::pair<juce::String, juce::String>> parameters;
    std::vector<NoteAction> notes;
    std::vector<ControllerAction> controllers;
    std::vector<HoldAction> holds;
    std::vector<ParameterAction> changes;
};

/** Fills `options` from the command line; returns an error message, or an empty string. */
juce::String parseRenderOptions (const juce::StringArray& args, RenderOptions& options);

/** Text for --help. */
juce::String renderUsage();
