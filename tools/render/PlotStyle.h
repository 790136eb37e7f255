#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

/** Colours and type of the render plot: the window's dark screen, and one colour per pass that
    stays readable on it. */
namespace PlotStyle
{
inline const char* const background = "#0c0d0f";
inline const char* const screen = "#050607";
inline const char* const rim = "#505864";
inline const char* const text = "#e8eef6";
inline const char* const muted = "#878d96";
inline const char* const accent = "#ff3b30";
inline const char* const font = "DejaVu Sans Mono, Menlo, Consolas, monospace";

inline constexpr std::array<const char*, 6> passColours{"#ff3b30", "#ffb020", "#3ccf91",
                                                        "#36a3ff", "#c17cff", "#ff6fb5"};

/** The colour of the index-th pass of the render: the same in both views. */
inline const char* passColour (size_t index)
{
    return passColours[index % passColours.size()];
}
} // namespace PlotStyle
