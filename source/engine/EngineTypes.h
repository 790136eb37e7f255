#pragma once

#include "SoundChoices.h"

#include <cstdint>

/** A trigger edge handed from block processing to the engine. */
struct AttackEvent
{
    /** What the event tells the engine. While a hold lasts, the most recently pressed note still
        held plays its lines; with no note held, the pad or Continuous plays them. */
    enum Kind : uint8_t
    {
        holdEdge,  // a hold begins (`on`) or ends; a beginning requests an attack
        noteLeads, // during a hold, this note now plays its lines
        padLeads   // during a hold, no note is held any more: the pad or Continuous plays on
    };

    int32_t offset = 0; // sample index within the block, later within the sub-block
    bool on = false;    // true = a hold begins, false = it ends
    AttackType attack = AttackType::fromParameter;
    float intensity = 100.0f / 127.0f;
    Kind kind = holdEdge;
    bool byNote = false; // a hold that begins: a note began it, not the pad or Continuous
};

/** The sound parameters, read once per block. */
struct EngineSettings
{
    AttackType attack = AttackType::shuriken;
    double rateBeats = 0.25;
    int32_t hits = 3;
    int32_t autoMode = 0;
    double length = 0.8;
    double intensityDb = 3.0;
    double colour = 0.5;
    double doppler = 2.5;
    double sharpness = 0.7;
    double air = 0.5;
    double distance = 0.3;
    BlendMode blend = BlendMode::slice;
    OutputMode output = OutputMode::speakers;
    double lowHoldHz = 120.0;
    double mix = 1.0;
};

/** The host's musical position for one sub-block. */
struct TransportInfo
{
    double ppqPosition = 0.0;
    double bpm = 120.0;
    bool synced = false;
    int32_t numerator = 4;
    int32_t denominator = 4;
};

/** Where one pass voice is, as the window draws it. */
struct PassView
{
    float x = 0.0f;
    float y = 0.0f;
    float level = 0.0f;
    float id = 0.0f;
};
