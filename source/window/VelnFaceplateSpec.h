#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** Every product text and parameter binding of the plug-in window. The faceplate knows how
    to lay out and wire its controls; this record tells it what they drive and what they say.
    The parameter IDs point to string literals; the texts are owned. */
struct VelnFaceplateSpec
{
    /** One group of segment buttons for a choice parameter. Caption i belongs to choice
        index i; there may be fewer tooltips than captions, or none. */
    struct ChoiceSpec
    {
        const char* paramID = nullptr;
        juce::String label;
        juce::StringArray choices;
        juce::StringArray tooltips;
    };

    /** One captioned knob for a float or integer parameter. */
    struct KnobSpec
    {
        const char* paramID = nullptr;
        juce::String label;
        juce::String tooltip;
    };

    juce::String title;
    ChoiceSpec attack;             // two columns
    ChoiceSpec rate;               // one row
    ChoiceSpec blend;              // one row
    ChoiceSpec output;             // left half of a shared row
    ChoiceSpec autoAttack;         // right half of the shared row
    std::array<KnobSpec, 9> knobs; // the knob row, left to right
    KnobSpec mix;                  // set apart at the right end of the knob row
    const char* triggerID = nullptr;
    const char* continuousID = nullptr;
    juce::String padTooltip;
    juce::String continuousTooltip;
    juce::String midiHint; // two lines, drawn under the "MIDI" caption
};

/** The window's texts and bindings as the product ships them. */
VelnFaceplateSpec makeFaceplateSpec();
