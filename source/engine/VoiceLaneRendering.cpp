/*
 * Renders the voices sounding in one sub-block side by side, a voice per vector lane, and mixes
 * them into the wet buffers and the duck level. The voices' spans cut the sub-block into segments
 * with a fixed set of voices; each segment gathers their state into lanes, and scatters it back at
 * its end. Within a segment, work goes chunk by chunk: envelopes, the path trace, filter refreshes
 * between stretches of kernel rendering, then the mix. Meanwhile the lanes hold the running state,
 * so a PassVoice is out of date except where it is scattered. Voices whose pass has ended are
 * retired last.
 */
#include "PassEngine.h"
#include "PassGeometry.h"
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

// blockStart is the engine sample of the sub-block's first sample, and n its length. The kernels
// pointer is used without a test, so it must be set, and the flag, wet and duck buffers must hold
// at least n samples.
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
        // With blockStart 1000 and n 256, a pass starting at 1100 gets first = 100. One begun
        // earlier gives a negative difference, raised to 0; one starting at n or later stays
        // active and untouched.
        const int64_t first = std::max<int64_t> (voice.passStart - blockStart, 0);
        if (first >= n)
            continue;

        auto& span = spans[(size_t)v];
        span.rendered = true;
        span.phones = voice.params.output == OutputMode::headphones;
        span.first = (int)first;
        // A pass of 200 samples begun 100 samples before the block ends at 200 - 100 = 100. If
        // nothing is left of it, the outer max makes the span empty rather than backwards, which
        // the fill below relies on.
        span.end = (int)std::max<int64_t> (
            std::min<int64_t> (n, voice.path.total - (blockStart - voice.passStart)), first);
        std::fill (voiceFlags.begin() + span.first, voiceFlags.begin() + span.end, uint8_t{1});
        cuts[(size_t)numCuts++] = span.first;
        cuts[(size_t)numCuts++] = span.end;
    }

    // Duplicates must go, or they would give empty segments. With n = 256 and spans 0 to 256 and
    // 100 to 256, the cuts become 0, 100, 256: one voice in the first segment, two in the second.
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
            // Every span's ends are cuts, so a segment lies wholly inside a span or wholly outside
            // it. An empty span contains no segment and takes no lane.
            if (span.rendered && span.first <= segmentStart && segmentEnd <= span.end)
            {
                (span.phones ? phonesBits : speakersBits) |= 1u << lanesInUse;
                lanes.takePath (voices[(size_t)v], lanesInUse);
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
                const int64_t d0 = blockStart + chunkStart - voice.passStart;
                // Negative before the closest point, which is how the trace tells approach from
                // departure.
                lanes.sinceClosest[lane] = (double)(d0 - voice.path.approach);
                for (int k = 0; k < count; ++k)
                    lanes.envelope[k][lane] = passEnvelope (voice.path, d0 + k, fadeCosines);

                if (voice.filtersPending)
                    dueLanes[0] |= 1u << lane;
                // Refresh points are multiples of the interval counted from the pass's start, not
                // the chunk's. At d0 = 37 the remainder is 5, so k starts at 11, pass sample 48;
                // at d0 = 32 it starts at 0.
                for (auto k =
                         (int)((voiceRefreshInterval - d0 % voiceRefreshInterval) % voiceRefreshInterval);
                     k < count; k += voiceRefreshInterval)
                    dueLanes[(size_t)k] |= 1u << lane;
            }

            // Needs the envelopes and sinceClosest set above, and fills the positions that the
            // panning and the refreshes below read.
            kernels->traceVoiceLanes (lanes, (double)(blockStart + chunkStart), count, lanesInUse,
                                      phonesBits != 0);

            for (int lane = 0; lane < lanesInUse; ++lane)
                if ((speakersBits & (1u << lane)) != 0)
                    for (int k = 0; k < count; ++k)
                    {
                        const double phi = panAngle (lanes.lateral[k][lane]);
                        lanes.panLeft[k][lane] = std::cos (phi);
                        lanes.panRight[k][lane] = std::sin (phi);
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
                    // A pass's first refresh sets every filter; later ones only move the ramps.
                    const bool first = voice.filtersPending;
                    if (first)
                        lanes.scatter (voice, lane);
                    else
                        lanes.scatterRamps (voice, lane);
                    const PassPoint point{lanes.x[k][lane], lanes.y[k][lane], lanes.r[k][lane],
                                          lanes.proximity[k][lane]};
                    refreshVoiceFilters (voice, point, lanes.lateral[k][lane],
                                         blockStart + chunkStart + k - voice.passStart,
                                         (phonesBits & (1u << lane)) != 0);
                    if (first)
                        lanes.gather (voice, lane);
                    else
                        lanes.gatherRamps (voice, lane);
                }

                // Starting at k + 1 makes each turn advance, even when k itself was due. With
                // refreshes due at 3 and 9, the stretches are 0 to 2, 3 to 8 and 9 to count - 1.
                int stretchEnd = k + 1;
                while (stretchEnd < count && dueLanes[(size_t)stretchEnd] == 0)
                    ++stretchEnd;

                // Each call leaves the other output mode's lanes as they are, so both modes can
                // share a register.
                if (phonesBits != 0)
                    kernels->renderVoiceLanes (lanes, lines, phonesBits, true, k, stretchEnd, lanesInUse);
                if (speakersBits != 0)
                    kernels->renderVoiceLanes (lanes, lines, speakersBits, false, k, stretchEnd, lanesInUse);
                k = stretchEnd;
            }

            // Each voice's share, added in the order of the voices as when they run one by one;
            // in locals, so that the additions do not wait on each other's stores.
            for (int k = 0; k < count; ++k)
            {
                const int i = chunkStart + k;
                // The duck level takes the loudest voice, not the sum: 0.3 and 0.5 over 0 give
                // 0.5. The wet signals add to what the buffers already hold.
                float duckHere = duck[i], left = wetL[i], right = wetR[i];
                for (int lane = 0; lane < lanesInUse; ++lane)
                {
                    duckHere = std::max (duckHere, lanes.duckLevel[k][lane]);
                    left += (float)lanes.outLeft[k][lane];
                    right += (float)lanes.outRight[k][lane];
                }
                duck[i] = duckHere;
                wetL[i] = left;
                wetR[i] = right;
            }

            // Only the chunk that reaches the sub-block's end sets the view, from its last sample;
            // voices that ended earlier are cleared below.
            if (chunkStart + count == n)
                for (int lane = 0; lane < lanesInUse; ++lane)
                {
                    auto& voice = voices[(size_t)slotOfLane[(size_t)lane]];
                    const int last = count - 1;
                    voice.viewX = lanes.x[last][lane];
                    voice.viewY = lanes.y[last][lane];
                    voice.viewLevel = lanes.level[last][lane];
                    voice.viewId = voice.serial;
                }
        }

        // The next segment may give a voice another lane: when slot 0 ends, slot 2 can move from
        // lane 1 to lane 0, so its state must pass through the PassVoice.
        for (int lane = 0; lane < lanesInUse; ++lane)
            lanes.scatter (voices[(size_t)slotOfLane[(size_t)lane]], lane);
    }

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = voices[(size_t)v];
        const auto& span = spans[(size_t)v];
        // A pass ending exactly at n stays active with its last view; the next sub-block finds its
        // span empty and retires it here.
        if (span.rendered && span.end < n)
        {
            voice.active = false;
            voice.viewX = voice.viewY = voice.viewLevel = 0.0;
            voice.viewId = 0;
        }
    }
}
