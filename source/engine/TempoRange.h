#pragma once

/** The tempi the product follows, in quarter notes a minute. The engine, the processor, the pad's
    beat pulse and the render tool all hold a tempo to this one range: a host tempo outside it is
    clamped, and the render tool refuses one. Wide enough for any real song, so a host's beat
    position and the engine's own clock never drift apart by more than a block. */
namespace TempoRange
{
inline constexpr double lowestBpm = 1.0;
inline constexpr double highestBpm = 1000.0;

inline constexpr double clamp (double bpm) noexcept
{
    return bpm < lowestBpm ? lowestBpm : (bpm > highestBpm ? highestBpm : bpm);
}
} // namespace TempoRange
