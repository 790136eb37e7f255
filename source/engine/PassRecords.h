#pragma once

#include "SvfSection.h"

#include <cstdint>

/** Everything about one pass that stays fixed for its life, decided when it is launched. */
struct PassParams
{
    int64_t gridSample = 0; // engine sample of the closest point
    int32_t approach = 1;   // samples from the start of the pass to its closest point
    int32_t departure = 1;  // samples from the closest point to the end
    double distance = 0.3;  // closest distance to the head, metres
    double angle = 0.0;     // direction of the closest point, radians, positive to the right
    int32_t direction = 1;  // +1: path coordinate grows with time, -1: it falls
    double gain = 1.0;
    double air = 0.5;
    double doppler = 2.5; // semitones
    double sharpness = 0.7;
    double colour = 0.5;
    int32_t output = 0; // 0 Speakers, 1 Phones
};

/** The straight path of a pass past the head, in the form the renderer walks it. */
struct PassPath
{
    double sampleRate = 48000.0;
    double distance = 0.3;
    double sinAngle = 0.0;
    double cosAngle = 1.0;
    double direction = 1.0;
    double speedApproach = 10.0;  // metres per second before the closest point
    double speedDeparture = 10.0; // and after it
    int32_t approach = 1;
    int32_t total = 2;
    int32_t fadeIn = 1;
    int32_t fadeOut = 1;
};

/** The filters of one ear. Speakers output uses the left chain only. */
struct EarChain
{
    EarChain() noexcept
    {
        sourceLowpass.k = 1.0;
        airBandpass.k = 1.0;
    }

    SvfSection sourceLowpass;
    SvfSection airBandpass;
    double shadowB0 = 1.0, shadowB1 = 0.0, shadowA1 = 0.0, shadowState = 0.0; // head shadow
    double smoothCoef = 0.0, smoothState = 0.0;                               // 3 kHz rear-shelf smoother
    double itdSamples = 0.0;
    double rearShelf = 1.0;
};

/** One sounding pass. Block processing reads `active` and the view fields after each block. */
struct PassVoice
{
    PassParams params;
    PassPath path;
    EarChain left, right;
    double sampleRate = 48000.0;
    double dopplerApproach = 0.0;
    double dopplerDeparture = 0.0;
    double lowpassMax = 12000.0;
    double lowpassMin = 2100.0;
    double airBase = 1300.0;
    double rearGain = 1.0;
    int64_t passStart = 0;
    double viewX = 0.0, viewY = 0.0, viewLevel = 0.0;
    int32_t viewId = 0;
    int32_t serial = 0;
    bool active = false;

    /** A pass may begin part-way through a sub-block, off the 16-sample refresh grid; its
        filters are then set on the first sample it renders rather than left as the slot's
        previous pass had them. */
    bool filtersPending = false;
};
