#pragma once

/** π for all of our code, from the engine up to the tools and tests: one value, written once.
    The class library's own juce::MathConstants stay where its code already uses them. In a
    namespace, so that no local `pi` elsewhere shadows it. */
namespace maths
{
inline constexpr double pi = 3.14159265358979323846;
} // namespace maths
