#pragma once

#include "PassGeometry.h"
#include "PassRecords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

/** Everything about a run of a pass's samples that follows from its path alone: where it is,
    how loud, where each sample reads the lines and the near-field gains of the ears. None of it
    depends on a filter's state, so it is worked out for the whole run first, sample by sample
    in the same operations as one at a time, in loops the compiler can spread over vector lanes;
    the divisions and square roots it is made of would otherwise hold up the filters. */
struct PassRun
{
    static constexpr int capacity = 64;

    std::array<double, capacity> x{}, y{}, r{}, proximity{}, lateral{};
    std::array<double, capacity> readPosition{};
    std::array<double, capacity> envelope{}, sourceGain{}, airGain{}, level{};
    std::array<float, capacity> duckLevel{};
    std::array<double, capacity> gainLeft{}, gainRight{}, norm{}; // headphones only

    /** std::clamp to 0.25 .. 2, NaN included, in a form the compiler turns into vector
        minimum and maximum instead of branches. */
    static double clampGain (double gain) noexcept { return std::min (std::max (gain, 0.25), 2.0); }

    /** Pass samples d0 .. d0 + count - 1, the first at engine sample `time`. Integers that small
        are exact in a double, so d - approach and the engine sample come out exactly as
        converted one by one. */
    void trace (const PassVoice& voice, int64_t d0, double time, int count, bool phones,
                PassFadeCosines& fades) noexcept
    {
        const auto& path = voice.path;
        const auto& params = voice.params;
        const double sinceClosest = (double)(d0 - path.approach);

        for (int k = 0; k < count; ++k)
        {
            // passPointAt, the lateral position and dopplerDelay.
            const double t = (sinceClosest + (double)k) / path.sampleRate;
            const bool approaching = t < 0.0;
            const double s = t * (approaching ? path.speedApproach : path.speedDeparture) * path.direction;
            const double px = s * path.cosAngle + path.distance * path.sinAngle;
            const double py = path.distance * path.cosAngle - s * path.sinAngle;
            const double pr = std::sqrt (px * px + py * py);
            x[(size_t)k] = px;
            y[(size_t)k] = py;
            r[(size_t)k] = pr;
            proximity[(size_t)k] = path.distance / pr;
            lateral[(size_t)k] = px / pr;

            const double factor = approaching ? voice.dopplerApproach : voice.dopplerDeparture;
            const double delay = (pr - path.distance) * factor / speedOfSound * voice.sampleRate + 2.0;
            readPosition[(size_t)k] = (time + (double)k) - delay;
        }

        for (int k = 0; k < count; ++k)
            envelope[(size_t)k] = passEnvelope (path, d0 + k, fades);

        for (int k = 0; k < count; ++k)
        {
            const double p = proximity[(size_t)k], e = envelope[(size_t)k];
            sourceGain[(size_t)k] = distanceLaw (p) * e * params.gain;
            airGain[(size_t)k] = p * p * e * params.gain * params.air;
            level[(size_t)k] = p * e;
            duckLevel[(size_t)k] = (float)std::sqrt (p * e);
        }

        if (!phones)
            return;

        for (int k = 0; k < count; ++k)
        {
            // Near-field level difference: the nearer ear is louder.
            const double px = x[(size_t)k], py = y[(size_t)k], pr = r[(size_t)k];
            gainLeft[(size_t)k] = clampGain (pr / planeDistance (px + headRadius, py));
            gainRight[(size_t)k] = clampGain (pr / planeDistance (px - headRadius, py));
        }

        // Apart from the loop above: with the clamped gains used again in it, the compiler would
        // branch instead.
        for (int k = 0; k < count; ++k)
        {
            const double left = gainLeft[(size_t)k], right = gainRight[(size_t)k];
            norm[(size_t)k] = 0.70710678 / std::sqrt ((left * left + right * right) * 0.5);
        }
    }
};
