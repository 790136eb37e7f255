#pragma once

#include "SoundChoices.h"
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
    OutputMode output = OutputMode::speakers;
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

    // A pass launched after its own start had gone by (a Rate or Length change, a start or jump
    // of the host inside it) would otherwise sound at full level from its first sample. It fades
    // in over `lateFade` samples from its first rendered pass sample `lateStart`; 0 when the pass
    // starts at its own beginning.
    int64_t lateStart = 0;
    int32_t lateFade = 0;
};

/** The filters of one ear. Speakers output uses the left chain only. */
struct EarChain
{
    constexpr EarChain() noexcept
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

    // How the settings above, which follow the pass's position, move from one refresh point to
    // the next; stepped every 16 samples instead, they would buzz at a sixteenth of the sample
    // rate. The distance low-pass and the rear shelf move in a straight line, by these
    // per-sample increments. The air band-pass filters noise, in which its steps are not heard:
    // it still takes each refresh point's setting there, worked out one refresh ahead.
    double rearShelfStep = 0.0;
    double sourceA1Step = 0.0, sourceA2Step = 0.0, sourceA3Step = 0.0;
    double airNextA1 = 0.0, airNextA2 = 0.0, airNextA3 = 0.0;

    // The interaural delay and the head shadow's high-frequency gain bend sharply where the pass
    // changes speed at its closest point, where it crosses the median plane (the delay) and the
    // ears' axis; a straight line would keep those corners, which tick. Each follows a cubic
    // that meets both the value and its slope (per sample) at each refresh point, run by its
    // forward differences. shadowB0 = shadowOffset + shadowAlpha × shadowScale and
    // shadowB1 = shadowOffset - shadowAlpha × shadowScale.
    struct SmoothPath
    {
        double slope = 0.0; // at the refresh point being aimed at
        double diff1 = 0.0, diff2 = 0.0, diff3 = 0.0;
    };
    SmoothPath itdPath, alphaPath;
    double shadowAlpha = 1.0, shadowScale = 0.5, shadowOffset = 0.5;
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
    double rearGainStep = 0.0; // per sample, like the ears' increments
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
