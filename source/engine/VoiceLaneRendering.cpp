#include "PassEngine.h"
#include "PassRun.h"
#include "Pi.h"
#include "VoiceRefresh.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Where a voice sounds in this sub-block: samples first .. end - 1. */
struct VoiceSpan
{
    int first = 0, end = 0;
    bool phones = false;
    bool rendered = false; // false: the voice has not begun yet and is left as it is
};
} // namespace

void PassEngine::renderVoicesInLanes (int64_t blockStart, int n)
{
    std::array<VoiceSpan, numVoices> spans;
    std::array<int, 2 * numVoices + 2> cuts{};
    int numCuts = 0;
    cuts[(size_t)numCuts++] = 0;
    cuts[(size_t)numCuts++] = n;

    for (int v = 0; v < numVoices; ++v)
    {
        const auto& voice = voices[(size_t)v];
        if (!voice.active)
            continue;
        const int64_t first = std::max<int64_t> (voice.passStart - blockStart, 0);
        if (first >= n)
            continue;

        auto& span = spans[(size_t)v];
        span.rendered = true;
        span.phones = voice.params.output == OutputMode::headphones;
        span.first = (int)first;
        span.end = (int)std::max<int64_t> (
            std::min<int64_t> (n, voice.path.total - (blockStart - voice.passStart)), first);
        std::fill (voiceFlags.begin() + span.first, voiceFlags.begin() + span.end, uint8_t{1});
        cuts[(size_t)numCuts++] = span.first;
        cuts[(size_t)numCuts++] = span.end;
    }

    std::sort (cuts.begin(), cuts.begin() + numCuts);
    numCuts = (int)(std::unique (cuts.begin(), cuts.begin() + numCuts) - cuts.begin());

    const VoiceLaneLines lines{sourceOversampled.samples.data(), airOversampled.samples.data(),
                               (int32_t)sourceOversampled.mask};
    float* const wetL = wetLeft.data();
    float* const wetR = wetRight.data();
    float* const duck = duckSource.data();
    auto& lanes = voiceLanes;

    // Between two cuts the same voices sound throughout. They take the lanes from 0 on, in the
    // order of their slots, so that few voices need few lanes.
    for (int c = 0; c + 1 < numCuts; ++c)
    {
        const int segmentStart = cuts[(size_t)c], segmentEnd = cuts[(size_t)c + 1];
        std::array<int, numVoices> slotOfLane{};
        int lanesInUse = 0;
        uint32_t phonesBits = 0, speakersBits = 0;
        for (int v = 0; v < numVoices; ++v)
        {
            const auto& span = spans[(size_t)v];
            if (span.rendered && span.first <= segmentStart && segmentEnd <= span.end)
            {
                (span.phones ? phonesBits : speakersBits) |= 1u << lanesInUse;
                lanes.gather (voices[(size_t)v], lanesInUse);
                slotOfLane[(size_t)lanesInUse++] = v;
            }
        }
        if (lanesInUse == 0)
            continue;

        for (int chunkStart = segmentStart; chunkStart < segmentEnd; chunkStart += VoiceLanes::chunk)
        {
            const int count = std::min (VoiceLanes::chunk, segmentEnd - chunkStart);
            std::array<uint32_t, VoiceLanes::chunk> dueLanes{};

            for (int lane = 0; lane < lanesInUse; ++lane)
            {
                const auto& voice = voices[(size_t)slotOfLane[(size_t)lane]];
                const bool phones = (phonesBits & (1u << lane)) != 0;
                const int64_t d0 = blockStart + chunkStart - voice.passStart;
                auto& run = laneRuns[(size_t)lane];
                run.trace (voice, d0, (double)(blockStart + chunkStart), count, phones);

                if (voice.filtersPending)
                    dueLanes[0] |= 1u << lane;
                for (auto k =
                         (int)((voiceRefreshInterval - d0 % voiceRefreshInterval) % voiceRefreshInterval);
                     k < count; k += voiceRefreshInterval)
                    dueLanes[(size_t)k] |= 1u << lane;

                for (int k = 0; k < count; ++k)
                {
                    const auto index = (size_t)k;
                    lanes.readPosition[k][lane] = run.readPosition[index];
                    lanes.sourceGain[k][lane] = run.sourceGain[index];
                    lanes.airGain[k][lane] = run.airGain[index];
                    if (phones)
                    {
                        lanes.norm[k][lane] = run.norm[index];
                        lanes.gainLeft[k][lane] = run.gainLeft[index];
                        lanes.gainRight[k][lane] = run.gainRight[index];
                    }
                    else
                    {
                        // Constant-power pan by the lateral position, the same sound in both channels.
                        const double phi = (run.lateral[index] + 1.0) * maths::pi / 4.0;
                        lanes.panLeft[k][lane] = std::cos (phi);
                        lanes.panRight[k][lane] = std::sin (phi);
                    }
                }
            }

            // Between refresh points every lane runs on together; at one, the voices due are
            // brought out of their lanes for the settings worked out one voice at a time.
            for (int k = 0; k < count;)
            {
                for (int lane = 0; lane < lanesInUse; ++lane)
                {
                    if ((dueLanes[(size_t)k] & (1u << lane)) == 0)
                        continue;
                    auto& voice = voices[(size_t)slotOfLane[(size_t)lane]];
                    lanes.scatter (voice, lane);
                    refreshVoiceFilters (voice, laneRuns[(size_t)lane], k,
                                         blockStart + chunkStart + k - voice.passStart,
                                         (phonesBits & (1u << lane)) != 0);
                    lanes.gather (voice, lane);
                }

                int stretchEnd = k + 1;
                while (stretchEnd < count && dueLanes[(size_t)stretchEnd] == 0)
                    ++stretchEnd;

                if (phonesBits != 0)
                    kernels->renderVoiceLanes (lanes, lines, phonesBits, true, k, stretchEnd, lanesInUse);
                if (speakersBits != 0)
                    kernels->renderVoiceLanes (lanes, lines, speakersBits, false, k, stretchEnd, lanesInUse);
                k = stretchEnd;
            }

            // Each voice's share, added in the order of the voices as when they run one by one.
            for (int k = 0; k < count; ++k)
            {
                const int i = chunkStart + k;
                for (int lane = 0; lane < lanesInUse; ++lane)
                {
                    duck[i] = std::max (duck[i], laneRuns[(size_t)lane].duckLevel[(size_t)k]);
                    wetL[i] += (float)lanes.outLeft[k][lane];
                    wetR[i] += (float)lanes.outRight[k][lane];
                }
            }

            if (chunkStart + count == n)
                for (int lane = 0; lane < lanesInUse; ++lane)
                {
                    auto& voice = voices[(size_t)slotOfLane[(size_t)lane]];
                    const auto& run = laneRuns[(size_t)lane];
                    const auto last = (size_t)(count - 1);
                    voice.viewX = run.x[last];
                    voice.viewY = run.y[last];
                    voice.viewLevel = run.level[last];
                    voice.viewId = voice.serial;
                }
        }

        for (int lane = 0; lane < lanesInUse; ++lane)
            lanes.scatter (voices[(size_t)slotOfLane[(size_t)lane]], lane);
    }

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t)v];
        const auto& span = spans[(size_t)v];
        if (span.rendered && span.end < n)
        {
            voice.active = false;
            voice.viewX = voice.viewY = voice.viewLevel = 0.0;
            voice.viewId = 0;
        }
    }
}
