#include "PassEngine.h"

#include "PassGeometry.h"
#include "TempoRange.h"

#include <algorithm>
#include <cmath>

void PassEngine::prepare (double newSampleRate, int newMaxBlock)
{
    sampleRate = newSampleRate;
    maxBlock = std::max (newMaxBlock, 1);

    // Half a second of delay covers the longest Doppler delay plus the interaural delay.
    const int64_t needed = (int64_t)maxBlock + 16 + (int64_t)std::ceil (0.5 * sampleRate);
    int64_t length = 1;
    while (length < needed)
        length <<= 1;

    sourceLine.assign ((size_t)length, 0.0f);
    airLine.assign ((size_t)length, 0.0f);
    sourceMask = airMask = length - 1;
    sourceOversampled.prepare (length, maxBlock);
    airOversampled.prepare (length, maxBlock);

    air.prepareAir (sampleRate);
    fadeCosines.prepare (sampleRate, lateFadeSamples (sampleRate));

    movingMono.assign ((size_t)maxBlock, 0.0);
    for (auto* buffer : {&highLeft, &highRight, &wetLeft, &wetRight, &duckSource})
        buffer->assign ((size_t)maxBlock, 0.0f);
    for (auto* buffer : {&mixRemoval, &mixLimiter, &mixAmount})
        buffer->assign ((size_t)maxBlock, 0.0);
    voiceFlags.assign ((size_t)maxBlock, 0);
    attackFlags.assign ((size_t)maxBlock, 0);

    prepareMixer();
    reset();
}

bool PassEngine::setVectorWidth (VectorWidth newWidth) noexcept
{
    if (!canRun (newWidth))
        return false;
    width = newWidth;
    kernels = vectorKernelsFor (newWidth);
    sourceOversampled.kernels = airOversampled.kernels = kernels;
    return true;
}

void PassEngine::reset()
{
    std::fill (sourceLine.begin(), sourceLine.end(), 0.0f);
    std::fill (airLine.begin(), airLine.end(), 0.0f);
    sourceOversampled.clear();
    airOversampled.clear();
    air.resetAir();
    resetLowHold();
    for (auto& voice : voices)
        voice.active = false;

    sampleCounter = 0;
    lastGrid = -1e300;
    lastGridIdle = false;
    mixSmoothed = -1.0;
    tempo = 120.0;
    internalBeat = lastStart = lastEnd = 0.0;
    synced = hold = pending = prevPhrase = inAttack = attackFlag = false;
    pendingAttack = AttackType::fromParameter;
    pendingIntensity = 100.0f / 127.0f;
    attackCounter = passCount = 0;
    limiterAmount = duckLevel = sliceAmount = 0.0;
}

void PassEngine::render (float* left, float* right, int numSamples, const EngineSettings& settings,
                         const TransportInfo& transport, const AttackEvent* events, int numEvents)
{
    const int n = std::clamp (numSamples, 0, (int)maxBlock);
    if (n == 0)
        return;

    updateLowHold (settings.lowHoldHz);

    auto splitBlock = [&] (auto&& splitSample)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto moving = splitSample (left[i], right[i]);
            highLeft[(size_t)i] = (float)moving.left.removed;
            highRight[(size_t)i] = (float)moving.right.removed;

            const double m = (moving.left.carried + moving.right.carried) * 0.5;
            sourceLine[(size_t)((sampleCounter + i) & sourceMask)] = (float)m;
            movingMono[(size_t)i] = m;
        }
    };

    if (lowHoldOn && lowHoldFadeLeft == 0 && kernels != nullptr)
    {
        kernels->splitLowHold (lowHold, left, right, highLeft.data(), highRight.data(), movingMono.data(),
                               sourceLine.data(), sourceMask, sampleCounter, n);
    }
    else if (lowHoldOn && lowHoldFadeLeft == 0)
    {
        // The crossover's state in locals: kept in the engine, each sample's stores might alias
        // it, and its filters' recurrences would go through memory.
        auto sections = lowHold;
        splitBlock (
            [&sections] (double l, double r) -> MovingFrame {
                return {crossover (sections, 0, l), crossover (sections, 1, r)};
            });
        lowHold = sections;
    }
    else if (!lowHoldOn && lowHoldFadeLeft == 0)
    {
        // Low Hold off: all of the input moves, in a loop free of the split's branches.
        splitBlock ([] (double l, double r) -> MovingFrame { return {{l, l}, {r, r}}; });
    }
    else
    {
        splitBlock ([this] (double l, double r) { return split (l, r); });
    }

    if (kernels != nullptr)
        kernels->airBlock (air, movingMono.data(), airLine.data(), airMask, sampleCounter, n);
    else
        for (int i = 0; i < n; ++i)
            airLine[(size_t)((sampleCounter + i) & airMask)] =
                (float)air.nextAirSample (movingMono[(size_t)i]);

    sourceOversampled.extend (sourceLine.data(), sourceMask, sampleCounter, n);
    airOversampled.extend (airLine.data(), airMask, sampleCounter, n);

    // Beat clock: the host's position while it plays, otherwise our own, carried on from it.
    const double bpm = TempoRange::clamp (transport.bpm > 0.0 ? transport.bpm : 120.0);
    const double samplesPerBeat = sampleRate * 60.0 / bpm;
    const double start = transport.synced ? transport.ppqPosition : internalBeat;

    // A host slower than the slowest tempo we follow moves less far in a sub-block than our
    // clock does, so at that tempo any position from the last sub-block's start on is still
    // the same timeline; judged by our clock's end, every sub-block would look like a jump back
    // and play its grid lines again.
    const double timelineEnd = bpm > TempoRange::lowestBpm ? lastEnd : lastStart;
    if (timelineEnd - sameTimelineBeats > start)
        lastGrid = -1e300; // the position jumped back: its grid lines are new again

    tempo = bpm;
    lastStart = start;
    lastEnd = internalBeat = start + n / samplesPerBeat;
    synced = transport.synced;

    std::fill_n (attackFlags.begin(), n, uint8_t{0});
    fillIndex = eventIndex = 0;
    schedule (settings, transport, start, samplesPerBeat, n, events, numEvents);

    std::fill_n (wetLeft.begin(), n, 0.0f);
    std::fill_n (wetRight.begin(), n, 0.0f);
    std::fill_n (duckSource.begin(), n, 0.0f);
    std::fill_n (voiceFlags.begin(), n, uint8_t{0});
    // A lone voice runs faster one sample at a time than in a register of lanes it mostly leaves
    // idle.
    int sounding = 0;
    for (const auto& voice : voices)
        sounding += voice.active && voice.passStart - sampleCounter < n ? 1 : 0;

    if (kernels != nullptr && sounding >= 2)
        renderVoicesInLanes (sampleCounter, n);
    else
        for (auto& voice : voices)
            if (voice.active)
                renderVoice (voice, sampleCounter, n);

    mix (left, right, n, settings);
    sampleCounter += n;
}
