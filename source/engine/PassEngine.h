#pragma once

#include "EngineTypes.h"

#include <array>
#include <cstdint>

/** One pass voice as block processing reads it back after render. */
struct PassVoice
{
    bool active = false;
    double viewX = 0.0, viewY = 0.0, viewLevel = 0.0;
    int32_t viewId = 0;
};

/** Placeholder engine: passes the sound through untouched. */
class PassEngine
{
public:
    void prepare (double newSampleRate, int newMaxBlock);
    void reset();
    void render (float* left, float* right, int numSamples, const EngineSettings& settings,
                 const TransportInfo& transport, const AttackEvent* events, int numEvents);

    std::array<PassVoice, 8> voices {};
    bool attackFlag = false;
    bool synced = false;
    double tempo = 120.0;

private:
    double sampleRate = 48000.0;
    int maxBlock = 1;
};
