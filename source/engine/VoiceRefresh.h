#pragma once

#include "PassEngine.h"
#include "PassGeometry.h"
#include "VoiceFilterRamps.h"

#include <cstdint>

/** Whether the voice's filter settings move on before its pass sample d. */
inline bool voiceRefreshDue (const PassVoice& voice, int64_t d) noexcept
{
    return voice.filtersPending || d % voiceRefreshInterval == 0;
}

/** Before pass sample d, at `point` with lateral position `lateral`: a pass's first sample, on the
    refresh grid or off it, starts from its own settings; on the grid after that, the settings aim
    at the next point. */
inline void refreshVoiceFilters (PassVoice& voice, const PassPoint& point, double lateral, int64_t d,
                                 bool phones) noexcept
{
    if (voice.filtersPending)
    {
        PassEngine::updateVoiceFilters (voice, point.x, point.y, point.r, point.proximity, lateral,
                                        d < voice.params.approach, phones);
        startHeadSlopes (voice, d);
        voice.filtersPending = false;
        const int64_t next = (d / voiceRefreshInterval + 1) * voiceRefreshInterval;
        aimVoiceFilters (voice, next, (int)(next - d), phones);
    }
    else if (d % voiceRefreshInterval == 0)
    {
        reachRefreshPoint (voice, phones);
        aimVoiceFilters (voice, d + voiceRefreshInterval, voiceRefreshInterval, phones);
    }
}
