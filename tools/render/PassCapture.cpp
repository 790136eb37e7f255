#include "PassCapture.h"

#include <algorithm>

PassCapture::PassCapture (const PassEngine& e)
    : engine (e)
    , lastSerial (e.passSerial)
{
}

void PassCapture::afterBlock (int64_t position, int n)
{
    if (n <= 0)
        return;

    // The engine counts samples from its own reset; the render counts from its first block.
    const int64_t engineToRender = position - (engine.sampleCounter - n);

    if (first)
    {
        first = false;
        trace.sampleRate = engine.sampleRate;
        trace.bpm = engine.tempo;
        trace.firstBeat = engine.lastEnd - (double)n * engine.tempo / (60.0 * engine.sampleRate);
    }

    collectLaunches (engineToRender);
    collectAttackFlags (position, n);
    trace.attacks = engine.attackCounter; // the engine counts from the reset that began the render
}

void PassCapture::collectLaunches (int64_t engineToRender)
{
    // A voice keeps its serial and parameters after its pass ends, until a later launch takes the
    // slot. Launches of one block all take different slots, so even a pass that began and ended
    // inside the block is still there to read.
    for (int32_t serial = lastSerial + 1; serial <= engine.passSerial; ++serial)
    {
        bool found = false;
        for (size_t slot = 0; slot < engine.voices.size(); ++slot)
        {
            const auto& voice = engine.voices[slot];
            if (voice.serial != serial)
                continue;

            TracedPass pass;
            pass.serial = serial;
            pass.voiceSlot = (int)slot;
            pass.params = voice.params;
            pass.path = voice.path;
            pass.start = voice.passStart + engineToRender;
            pass.closest = voice.params.gridSample + engineToRender;
            trace.passes.push_back (pass);
            found = true;
            break;
        }

        if (!found)
            ++trace.uncaptured;
    }

    lastSerial = engine.passSerial;
}

void PassCapture::collectAttackFlags (int64_t position, int n)
{
    auto& spans = trace.attackSpans;
    const int flagged = std::min (n, (int)engine.attackFlags.size());
    for (int i = 0; i < flagged; ++i)
    {
        if (engine.attackFlags[(size_t)i] == 0)
            continue;

        const int64_t sample = position + i;
        if (!spans.empty() && spans.back().end == sample)
            spans.back().end = sample + 1;
        else
            spans.push_back ({sample, sample + 1});
    }
}
