#pragma once

#include "PassRecords.h"

#include <cstdint>

/** The settings that follow a pass's position are worked out every 16 samples, where the
    trigonometry runs, and move in a straight line in between: at each refresh point the voice
    aims them at their values for the next one. */
inline constexpr int voiceRefreshInterval = 16;

/** Sets the per-sample increments that take the voice's position-dependent settings from where
    they are now to their values at pass sample `target`, `samples` samples ahead. */
void aimVoiceFilters (PassVoice& voice, int64_t target, int samples, bool phones) noexcept;

/** On a pass's first rendered sample, after `updateVoiceFilters`: the slopes the head model's
    curves start from, those of the path at pass sample d. */
void startHeadSlopes (PassVoice& voice, int64_t d) noexcept;

/** At a refresh point after the first: the air band-pass takes the setting worked out for it. */
inline void reachRefreshPoint (PassVoice& voice, bool phones) noexcept
{
    for (auto* ear : {&voice.left, &voice.right})
    {
        ear->airBandpass.a1 = ear->airNextA1;
        ear->airBandpass.a2 = ear->airNextA2;
        ear->airBandpass.a3 = ear->airNextA3;
        if (!phones)
            break;
    }
}

/** One step along a cubic run by its forward differences. */
inline void advanceSmoothPath (double& value, EarChain::SmoothPath& path) noexcept
{
    value += path.diff1;
    path.diff1 += path.diff2;
    path.diff2 += path.diff3;
}

/** One sample's move along those lines and curves, after the sample has been rendered. */
inline void advanceEarFilters (EarChain& ear, bool withHead) noexcept
{
    ear.rearShelf += ear.rearShelfStep;
    ear.sourceLowpass.a1 += ear.sourceA1Step;
    ear.sourceLowpass.a2 += ear.sourceA2Step;
    ear.sourceLowpass.a3 += ear.sourceA3Step;

    if (withHead)
    {
        advanceSmoothPath (ear.itdSamples, ear.itdPath);
        advanceSmoothPath (ear.shadowAlpha, ear.alphaPath);
        ear.shadowB0 = ear.shadowOffset + ear.shadowAlpha * ear.shadowScale;
        ear.shadowB1 = ear.shadowOffset - ear.shadowAlpha * ear.shadowScale;
    }
}

inline void advanceVoiceFilters (PassVoice& voice, bool phones) noexcept
{
    advanceEarFilters (voice.left, phones);
    if (phones)
        advanceEarFilters (voice.right, true);
    else
        voice.rearGain += voice.rearGainStep;
}
