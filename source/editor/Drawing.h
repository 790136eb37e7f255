#pragma once

#include <juce_graphics/juce_graphics.h>

/** The drawing functions every part of the window shares. */

/** A small red light: a disc or a pill, glowing when lit. */
void drawLed (juce::Graphics&, juce::Rectangle<float> r, bool lit);

/** A disc of brushed metal with four bright and dark lobes, used for knob caps and the
    pad's bezel. */
void drawKnobCap (juce::Graphics&, juce::Point<float> centre, float radius);

/** A straight line with rounded ends in the current colour. */
void drawLine (juce::Graphics&, juce::Point<float> from, juce::Point<float> to, float thickness);

/** A one-pixel dark line over a one-pixel light one, as if cut into the panel. */
void drawEngravedRule (juce::Graphics&, float x1, float x2, float y);

/** A caption in the display font with wide letter spacing. */
void drawSpacedText (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text,
                     juce::Justification justification, juce::Colour colour, float height);

/** Shrinks (or stretches) a picture by averaging the areas each destination pixel covers,
    which keeps small renderings of a large picture sharp and free of aliasing. */
juce::Image downscaleImage (const juce::Image& source, int width, int height);

/** The keyboard focus mark: a thin red outline with a faint red glow, drawn around the
    control (or the part of it) that has the keyboard focus. */
void drawFocusMark (juce::Graphics&, juce::Rectangle<float> area, float corner);
