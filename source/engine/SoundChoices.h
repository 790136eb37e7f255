#pragma once

#include <algorithm>
#include <cstdint>

// The codes of the "attack", "blend" and "output" choices. Each code is its parameter's choice
// index, the number sessions and preset files store: never renumber them.

enum class AttackType : int32_t
{
    fromParameter = -1, // in an event or a request: whatever the "attack" parameter says
    blade = 0,
    shuriken = 1,
    whirlwind = 2,
    graze = 3
};

enum class BlendMode : int32_t
{
    slice = 0,
    duck = 1,
    layer = 2
};

enum class OutputMode : int32_t
{
    speakers = 0,
    headphones = 1
};

/** The choice index a code stands for. */
template<typename Choice>
constexpr int32_t choiceIndex (Choice choice) noexcept
{
    return static_cast<int32_t> (choice);
}

/** The code at a choice index, clamped into first..last. */
template<typename Choice>
constexpr Choice clampedChoice (int32_t index, Choice first, Choice last) noexcept
{
    return static_cast<Choice> (std::clamp (index, choiceIndex (first), choiceIndex (last)));
}
