#pragma once

#include <juce_graphics/juce_graphics.h>

/** The window's named colours. Red is the only accent; white and black are only ever used
    with an alpha, for highlights and shadows. */
namespace Palette
{
inline const juce::Colour well{0xff050607};        // pop-up menus, tooltips, text fields, screen
inline const juce::Colour text{0xffe8eef6};        // main text on dark backgrounds
inline const juce::Colour accent{0xffff3b30};      // lights, value arcs, highlights, focus
inline const juce::Colour rim{0xff505864};         // outlines, separators, disabled text
inline const juce::Colour accentShade{0xff6c0f0b}; // dark red of the pad
inline const juce::Colour panel{0xff1e1f23};       // panel and window background
inline const juce::Colour label{0xffd9dde3};       // title, button captions, knob values
inline const juce::Colour raised{0xff36383e};      // top of a raised button face
inline const juce::Colour accentDeep{0xffc41e16};  // deep red of the pad
inline const juce::Colour white{0xffffffff};
inline const juce::Colour black{0xff000000};
inline const juce::Colour muted{0xff878d96};     // captions, secondary text, tooltip outline
inline const juce::Colour metal{0xff7c8087};     // darkest tone of brushed metal
inline const juce::Colour accentMid{0xffc8291f}; // middle red of the pad
} // namespace Palette
