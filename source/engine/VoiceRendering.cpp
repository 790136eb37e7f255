#include "DelayLineRead.h"
#include "PassEngine.h"
#include "PassGeometry.h"
#include "VoiceFilterRamps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

/** One ear's view of the pass: the Doppler-delayed sound through its distance low-pass, plus the
    air noise through its band-pass. Both come from the oversampled lines, which are complete
    only some samples behind the newest input: the pass hears the input that much later. */
double earSignal (EarChain& ear, const PassEngine& engine, double position, double sourceGain,
                  double airGain) noexcept
{
    const auto tap = oversampledTapAt (position - OversampledDelayLine::latency);
    const auto& air = engine.airOversampled;
    const auto& source = engine.sourceOversampled;
    ear.airBandpass.step (readSplineAt (air.samples.data(), air.mask, tap));
    ear.sourceLowpass.step (readSplineAt (source.samples.data(), source.mask, tap));
    return ear.sourceLowpass.low * sourceGain + ear.airBandpass.bandPass() * airGain;
}
} // namespace

double PassEngine::readCubic (const float* line, int64_t mask, double position) noexcept
{
    return readCubicAt (line, mask, delayTapAt (position));
}

void PassEngine::renderVoice (PassVoice& voice, int64_t blockStart, int n)
{
    const bool phones = voice.params.output == 1;
    const int64_t first = std::max<int64_t> (voice.passStart - blockStart, 0);
    if (first >= n)
        return;

    const auto& path = voice.path;
    const auto& params = voice.params;

    // Plain pointers, and the sounding flags written once for the whole run: a byte store inside
    // the loop may alias anything, and would make the compiler reload every field of the voice
    // on every sample.
    float* const wetL = wetLeft.data();
    float* const wetR = wetRight.data();
    float* const duck = duckSource.data();
    const int end = (int)std::min<int64_t> (n, path.total - (blockStart - voice.passStart));
    std::fill (voiceFlags.begin() + first, voiceFlags.begin() + std::max<int64_t> (end, first), uint8_t{1});

    for (int i = (int)first; i < n; ++i)
    {
        const int64_t d = blockStart + i - voice.passStart;
        if (d >= path.total)
        {
            voice.active = false;
            voice.viewX = voice.viewY = voice.viewLevel = 0.0;
            voice.viewId = 0;
            return;
        }

        const auto point = passPointAt (path, d);
        const double x = point.x, y = point.y, r = point.r, p = point.proximity;
        const bool approaching = d < params.approach;
        const double lateral = x / r;

        const double delay = dopplerDelay (voice, r, approaching);

        if (voice.filtersPending)
        {
            // A pass's first sample, on the refresh grid or off it, starts from its own settings.
            updateVoiceFilters (voice, x, y, r, p, lateral, approaching, phones);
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

        const double e = passEnvelope (path, d);
        const double sourceGain = distanceLaw (p) * e * params.gain;
        const double airGain = p * p * e * params.gain * params.air;
        const double level = p * e;

        duck[i] = std::max (duck[i], (float)std::sqrt (level));

        const double readPos = (double)(blockStart + i) - delay;

        if (phones)
        {
            // Near-field level difference: the nearer ear is louder.
            const double gainLeft = std::clamp (r / planeDistance (x + headRadius, y), 0.25, 2.0);
            const double gainRight = std::clamp (r / planeDistance (x - headRadius, y), 0.25, 2.0);
            const double norm = 0.70710678 / std::sqrt ((gainLeft * gainLeft + gainRight * gainRight) * 0.5);

            auto renderEar = [&] (EarChain& ear, double earGain)
            {
                const double m = earSignal (ear, *this, readPos - ear.itdSamples, sourceGain, airGain);
                const double h = m * ear.shadowB0 + ear.shadowState;
                ear.shadowState = m * ear.shadowB1 - h * ear.shadowA1;
                const double sm = (ear.smoothState - h) * ear.smoothCoef + h;
                ear.smoothState = sm;
                return ((h - sm) * ear.rearShelf + sm) * earGain * norm;
            };

            wetL[i] += (float)renderEar (voice.left, gainLeft);
            wetR[i] += (float)renderEar (voice.right, gainRight);
        }
        else
        {
            auto& ear = voice.left;
            const double m = earSignal (ear, *this, readPos - ear.itdSamples, sourceGain, airGain);
            const double sm = (ear.smoothState - m) * ear.smoothCoef + m;
            ear.smoothState = sm;
            const double v = ((m - sm) * ear.rearShelf + sm) * voice.rearGain;

            // Constant-power pan by the lateral position, the same sound in both channels.
            const double phi = (lateral + 1.0) * pi / 4.0;
            wetL[i] += (float)(std::cos (phi) * v);
            wetR[i] += (float)(std::sin (phi) * v);
        }

        if (i == n - 1)
        {
            voice.viewX = x;
            voice.viewY = y;
            voice.viewLevel = level;
            voice.viewId = voice.serial;
        }

        advanceVoiceFilters (voice, phones);
    }
}
