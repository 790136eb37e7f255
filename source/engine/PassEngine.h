#pragma once

#include "AirGenerator.h"
#include "EngineKernels.h"
#include "EngineTypes.h"
#include "FadeCosines.h"
#include "OversampledDelayLine.h"
#include "PassRecords.h"
#include "SvfSection.h"
#include "VectorWidth.h"
#include "VoiceLanes.h"

#include <array>
#include <cstdint>
#include <vector>

/** The effect itself. The moving part of the input runs continuously through a delay line; each
    attack launches passes on a tempo grid, and each pass is a voice that reads that line with a
    Doppler delay and flies it past the head. `prepare` allocates everything; `render` works in
    place and allocates nothing.

    The members are public so that block processing, tests and tools can read the engine's
    state; only the audio thread may touch it. */
class PassEngine
{
public:
    static constexpr int numVoices = 8;

    PassEngine() noexcept { setVectorWidth (widestVectorWidth()); }

    void prepare (double newSampleRate, int newMaxBlock);

    /** Runs the per-lane work at that width from now on, if this processor can (returns false
        and changes nothing otherwise). Every width gives the same output bit for bit; an engine
        starts at the widest. Not on the audio thread while it renders. */
    bool setVectorWidth (VectorWidth width) noexcept;
    VectorWidth vectorWidth() const noexcept { return width; }

    void reset();
    void render (float* left, float* right, int numSamples, const EngineSettings& settings,
                 const TransportInfo& transport, const AttackEvent* events, int numEvents);

    // Attack scheduler (AttackScheduler.cpp)
    void schedule (const EngineSettings& settings, const TransportInfo& transport, double start,
                   double samplesPerBeat, int n, const AttackEvent* events, int numEvents);
    void consumeEvents (const AttackEvent* events, int numEvents, int upTo);
    AttackType requestedAttack (const AttackEvent* events, int numEvents) const noexcept;
    AttackType heldGridType (const EngineSettings& settings, const AttackEvent* events,
                             int numEvents) const noexcept;
    void playHeldLine (int64_t gridSample, double stepSeconds, const EngineSettings& settings);
    void writeAttackFlags (bool value, int upTo, int n);
    void launchPass (int64_t gridSample, double stepSeconds, const EngineSettings& settings);

    // Pass creation (PassCreation.cpp)
    static double passSeconds (AttackType attack, double length, double stepSeconds);
    PassParams makePass (int64_t gridSample, double stepSeconds, const EngineSettings& settings);
    static PassPath computePath (const PassParams& params, double sampleRate);
    void startVoice (PassVoice& voice, int32_t serial, int64_t gridSample, double stepSeconds,
                     const EngineSettings& settings);

    // Pass rendering and spatialiser (VoiceRendering.cpp, VoiceFilters.cpp)
    void renderVoice (PassVoice& voice, int64_t blockStart, int n);
    void renderVoicesInLanes (int64_t blockStart, int n); // all voices at once, on vector lanes
    static void updateVoiceFilters (PassVoice& voice, double x, double y, double r, double proximity,
                                    double lateral, bool approaching, bool phones);
    static double readCubic (const float* line, int64_t mask, double position) noexcept;

    // Low hold and mixer (LowHold.cpp, Mixer.cpp)
    void updateLowHold (double hz);
    void prepareMixer();
    void mix (float* left, float* right, int n, const EngineSettings& settings);
    bool isQuiet (int n) const noexcept;

    /** One input sample's share that moves. The passes carry the crossover's high-pass; Slice and
        Duck take out the input minus its low-pass, so that what stays is exactly the low-pass and
        the two add up to an all-pass: flat, whatever the crossover frequency. */
    struct MovingPart
    {
        double carried = 0.0; // feeds the delay lines
        double removed = 0.0; // goes to highLeft / highRight
    };

    struct MovingFrame
    {
        MovingPart left, right;
    };

    MovingFrame split (double left, double right) noexcept
    {
        if (lowHoldFadeLeft > 0)
            return splitWhileFading (left, right);
        if (!lowHoldOn)
            return {{left, left}, {right, right}};
        return {crossover (lowHold, 0, left), crossover (lowHold, 1, right)};
    }

    /** Fourth-order Linkwitz-Riley split of one channel from two Butterworth sections at the same
        cutoff: stage 2 of stage 1's low-pass is the low-pass; the input minus twice stage 1's
        unity-gain band-pass is the second-order all-pass that low-pass and high-pass sum to, so
        the high-pass comes without a third section. */
    static MovingPart crossover (std::array<SvfSection, 4>& sections, int channel, double x) noexcept
    {
        auto& stage1 = sections[(size_t)(2 * channel)];
        auto& stage2 = sections[(size_t)(2 * channel + 1)];
        stage1.step (x);
        stage2.step (stage1.low);
        return {x - 2.0 * stage1.bandPass() - stage2.low, x - stage2.low};
    }

    MovingFrame splitWhileFading (double left, double right) noexcept;
    void resetLowHold() noexcept;

    /** How far a host position may lie behind the engine's own beat clock and still be the same
        timeline rather than a jump back: hosts that report positions rounded to ticks (1/960 of a
        beat and finer) step back by up to one tick now and then. */
    static constexpr double sameTimelineBeats = 1.5 / 960.0;

    bool isPrepared() const noexcept { return maxBlock > 0; }

    double sampleRate = 48000.0;
    VectorWidth width = VectorWidth::scalar;
    const EngineKernels* kernels = nullptr; // nullptr: the scalar engine
    int32_t maxBlock = 0;                   // 0 until prepare: render then leaves the audio as it is
    int64_t sampleCounter = 0;              // samples rendered since reset: the engine's time base

    // Low Hold crossover. A change of the setting fades from the split in use to the new one,
    // both running meanwhile, so that neither the dry signal nor the delay line steps.
    std::array<SvfSection, 4> lowHold{}; // left stage 1, left stage 2, right stage 1, right stage 2
    bool lowHoldOn = false;
    double lowHoldHz = -1.0;
    std::array<SvfSection, 4> lowHoldFading{}; // the split being faded out, laid out like lowHold
    bool lowHoldFadingOn = false;              // false: the split being faded out is Off
    int32_t lowHoldFadeLength = 1;             // samples of a fade: 10 ms
    int32_t lowHoldFadeLeft = 0;               // samples of the fade still to go; 0 when none runs

    std::vector<float> sourceLine; // the mono moving part
    int64_t sourceMask = 0;
    std::vector<float> airLine; // its air noise
    int64_t airMask = 0;
    AirGenerator air;

    // The two lines again at four times the rate, band-limited: what the passes read, so that a
    // raised pitch folds nothing down (OversampledDelayLine.h).
    OversampledDelayLine sourceOversampled, airOversampled;

    std::array<PassVoice, numVoices> voices{};
    PassFadeCosines fadeCosines; // the passes' fades, remembered for the lengths in use
    VoiceLanes voiceLanes;       // the voices' state lane by lane, on vector widths

    std::vector<double> movingMono;                        // what the delay lines carry, this sub-block
    std::vector<float> highLeft, highRight;                // moving part of each channel, this sub-block
    std::vector<float> wetLeft, wetRight;                  // sum of all voices
    std::vector<float> duckSource;                         // loudest voice's √(proximity × envelope)
    std::vector<double> mixRemoval, mixLimiter, mixAmount; // the mixer's ramps, sample by sample
    std::vector<uint8_t> voiceFlags;                       // 1 where a voice sounded
    std::vector<uint8_t> attackFlags;                      // 1 where an attack is in progress
    int32_t fillIndex = 0;
    int32_t eventIndex = 0;

    double internalBeat = 0.0;
    double lastStart = 0.0; // beat position at the start of the last sub-block
    double lastEnd = 0.0;
    double lastGrid = -1e300;
    bool lastGridIdle = false; // the last grid line handled passed without an attack
    double tempo = 120.0;
    bool synced = false;
    bool hold = false;
    bool pending = false;
    bool prevPhrase = false;
    AttackType pendingAttack = AttackType::fromParameter;
    float pendingIntensity = 100.0f / 127.0f;
    bool inAttack = false;
    bool attackFlag = false;
    AttackType currentAttack = AttackType::shuriken;
    float currentIntensity = 100.0f / 127.0f;
    int32_t attackCounter = 0;
    int32_t passCount = 0;
    int32_t tapPasses = 1;
    int32_t passSerial = 0;

    // Who plays the lines of a hold (AttackScheduler.cpp): the most recently pressed note still
    // held, with its type (fromParameter = the parameter's) and intensity; with no note held, the pad or
    // Continuous, with the parameter's type and the intensity the running attack started with.
    bool leadByNote = false;
    AttackType leadAttack = AttackType::fromParameter;
    float leadIntensity = 100.0f / 127.0f;
    float attackIntensity = 100.0f / 127.0f; // the intensity the running attack started with

    double sliceAmount = 0.0, duckLevel = 0.0, limiterAmount = 0.0, mixSmoothed = -1.0;
    double rampStep10 = 0.0, rampStep20 = 0.0, duckAttack = 0.0, duckRelease = 0.0;
};
