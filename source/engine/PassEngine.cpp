#include "PassEngine.h"

#include <algorithm>

void PassEngine::prepare (double newSampleRate, int newMaxBlock)
{
    sampleRate = newSampleRate;
    maxBlock = std::max (newMaxBlock, 1);
    reset();
}

void PassEngine::reset()
{
    for (auto& v : voices)
        v.active = false;
    attackFlag = synced = false;
    tempo = 120.0;
}

void PassEngine::render (float*, float*, int, const EngineSettings&, const TransportInfo& transport,
                         const AttackEvent*, int)
{
    tempo = std::clamp (transport.bpm > 0.0 ? transport.bpm : 120.0, 20.0, 400.0);
    synced = transport.synced;
}
