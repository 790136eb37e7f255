/*
 * Renders one voice's pass for a block, adding it to wet buffers that voices share. The part of
 * the pass inside the block is cut into runs; PassRun::trace works out the path values for a run,
 * then a sample loop refreshes the filters, reads the oversampled lines and writes either two ear
 * signals or one panned signal. Filter state carries over in the voice from sample to sample and
 * block to block, so samples must be rendered in order and once only.
 */
#include "DelayLineRead.h"
#include "PassEngine.h"
#include "PassGeometry.h"
#include "PassRun.h"
#include "VoiceFilterRamps.h"
#include "VoiceRefresh.h"

#include <algorithm>
#include <cmath>

namespace
{

/** One ear's view of the pass: the Doppler-delayed sound through its distance low-pass, plus the
    air noise through its band-pass. Both come from the oversampled lines, which are complete
    only some samples behind the newest input: the pass hears the input that much later. */
double earSignal (EarChain& ear, const PassEngine& engine, double position, double sourceGain,
                  double airGain) noexcept
{
    // One tap serves both lines, so sound and air noise are read at the same moment. The steps
    // below advance the filters' state, so an ear may come through here only once per sample.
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
    const bool phones = voice.params.output == OutputMode::headphones;
    // A pass may start inside the block: with passStart 1100 and blockStart 1000, first is 100 and
    // runD below begins at 0. One that starts after the block is left untouched.
    const int64_t first = std::max<int64_t> (voice.passStart - blockStart, 0);
    if (first >= n)
        return;

    const auto& path = voice.path;

    // Plain pointers, and the sounding flags written once for the whole run: a byte store inside
    // the loop may alias anything, and would make the compiler reload every field of the voice
    // on every sample.
    float* const wetL = wetLeft.data();
    float* const wetR = wetRight.data();
    float* const duck = duckSource.data();
    // With total 4000 and 3800 samples already played, end is 200 in a block of 256. It can be
    // zero or negative once the pass is over, hence the max in the fill.
    const int end = (int)std::min<int64_t> (n, path.total - (blockStart - voice.passStart));
    std::fill (voiceFlags.begin() + first, voiceFlags.begin() + std::max<int64_t> (end, first), uint8_t{1});

    PassRun run;
    for (int runStart = (int)first; runStart < end; runStart += PassRun::capacity)
    {
        const int count = std::min (PassRun::capacity, end - runStart);
        const int64_t runD = blockStart + runStart - voice.passStart;
        run.trace (voice, runD, (double)(blockStart + runStart), count, phones, fadeCosines);

        for (int k = 0; k < count; ++k)
        {
            const int i = runStart + k;
            const int64_t d = runD + k;
            // Voices combine by maximum here, not by sum, so the loudest one sets the value.
            duck[i] = std::max (duck[i], run.duckLevel[k]);

            // Comes before the filters run, so that this sample already uses the settings due at
            // d; advanceVoiceFilters moves them on only after the sample is rendered.
            refreshVoiceFilters (voice, {run.x[k], run.y[k], run.r[k], run.proximity[k]}, run.lateral[k], d,
                                 phones);

            const double sourceGain = run.sourceGain[k];
            const double airGain = run.airGain[k];
            const double readPos = run.readPosition[k];

            if (phones)
            {
                const double norm = run.norm[k];
                auto renderEar = [&] (EarChain& ear, double earGain)
                {
                    const double m = earSignal (ear, *this, readPos - ear.itdSamples, sourceGain, airGain);
                    // The state must be updated after h, because its new value feeds back the
                    // output just computed.
                    const double h = m * ear.shadowB0 + ear.shadowState;
                    ear.shadowState = m * ear.shadowB1 - h * ear.shadowA1;
                    // Splits h into a smoothed part and the rest, and rearShelf scales only the
                    // rest: 1 gives h back, 0 leaves sm. With h 1, state 0.5, coefficient 0.8 and
                    // shelf 0.5, sm is 0.6 and the result 0.8 before the gains.
                    const double sm = (ear.smoothState - h) * ear.smoothCoef + h;
                    ear.smoothState = sm;
                    return ((h - sm) * ear.rearShelf + sm) * earGain * norm;
                };

                wetL[i] += (float)renderEar (voice.left, run.gainLeft[k]);
                wetR[i] += (float)renderEar (voice.right, run.gainRight[k]);
            }
            else
            {
                // Speakers need one signal, so only the left chain runs, without the shadow
                // filter.
                auto& ear = voice.left;
                const double m = earSignal (ear, *this, readPos - ear.itdSamples, sourceGain, airGain);
                const double sm = (ear.smoothState - m) * ear.smoothCoef + m;
                ear.smoothState = sm;
                const double v = ((m - sm) * ear.rearShelf + sm) * voice.rearGain;

                // The squares of cosine and sine add up to 1, so panning keeps the total power
                // constant.
                const double phi = panAngle (run.lateral[k]);
                wetL[i] += (float)(std::cos (phi) * v);
                wetR[i] += (float)(std::sin (phi) * v);
            }

            advanceVoiceFilters (voice, phones);
        }

        // Holds only if the pass lasts to the block's end, so the view shows the block's last
        // sample.
        if (runStart + count == n)
        {
            voice.viewX = run.x[count - 1];
            voice.viewY = run.y[count - 1];
            voice.viewLevel = run.level[count - 1];
            voice.viewId = voice.serial;
        }
    }

    // A pass ending exactly at the block's end stays active until the next call, where end is 0
    // and the loop is skipped.
    if (end < n)
    {
        voice.active = false;
        voice.viewX = voice.viewY = voice.viewLevel = 0.0;
        voice.viewId = 0;
    }
}
