/*
 * Tests how a pass gets its parameters, its path and its voice from the attack type, the attack
 * and pass numbers, the intensity and the settings. PassMaker sets the engine's current attack
 * state by hand and calls makePass, which gives the closest distance, angle, direction, gain and
 * Doppler amount. Timing is then checked through computePath, and pitch and tone through
 * startVoice, which reads the attack state that the last make call left behind. Random variation
 * is tested as ranges, apart from one test that pins it to the attack and pass numbers.
 */
#include "EngineTestSupport.h"
#include "PassGeometry.h"
#include "Pi.h"
#include "SplitMix64.h"

#include <gtest/gtest.h>

namespace
{
using maths::pi;
using enum AttackType;

struct PassMaker
{
    PassEngine engine;

    PassMaker() { engine.prepare (48000.0, 512); }

    // Writes the whole attack state on every call, so results do not depend on earlier calls. The
    // default intensity of 100 / 127 is the level at which velocity adds 0 dB. The first argument
    // of makePass, 100000, is the sample at which the pass is closest.
    PassParams make (AttackType attack, int attackNumber, int passNumber, const EngineSettings& settings,
                     float intensity = 100.0f / 127.0f, double stepSeconds = 0.125)
    {
        engine.currentAttack = attack;
        engine.currentIntensity = intensity;
        engine.attackCounter = attackNumber;
        engine.passCount = passNumber;
        return engine.makePass (100000, stepSeconds, settings);
    }
};

// Layer gets no loudness compensation, so the gain of a pass shows its level alone.
EngineSettings layered()
{
    EngineSettings s;
    s.blend = BlendMode::layer;
    return s;
}

double gainDb (const PassParams& p)
{
    return 20.0 * std::log10 (p.gain);
}
} // namespace

TEST (PassCreation, SplitMix64MatchesItsReferenceSequence)
{
    // Each next call moves the state on, so the three values must be read in this order.
    SplitMix64 random{0};
    EXPECT_EQ (random.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ (random.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ (random.next(), 0x06C45D188009454Full);
}

TEST (PassCreation, ShapesOfTheFourAttacks)
{
    struct Case
    {
        const char* name;
        AttackType attack;
        double distanceSetting;
        int passNumber;
        double closest; // before the ±10 % variation
        double baseDegrees;
        int direction;
    };
    // The closest distance depends on the type: Blade and Shuriken use the setting, Whirlwind 5 /
    // 3 of it (0.6 gives 1.0), Graze half of it but at least 0.12 (0.1 would give 0.05). Whirlwind
    // turns 45° per pass, so pass 7 is at 315° and pass 8 back at 0°. Graze changes ears with each
    // pass.
    const Case cases[] = {
        {"Blade", blade, 0.3, 0, 0.3, 0.0, 1},
        {"Shuriken second pass", shuriken, 0.3, 1, 0.3, 0.0, -1},
        {"Whirlwind second pass", whirlwind, 0.3, 1, 0.5, 45.0, 1},
        {"Whirlwind ninth pass starts the next turn", whirlwind, 0.3, 8, 0.5, 0.0, 1},
        {"Whirlwind eighth pass", whirlwind, 0.6, 7, 1.0, 315.0, 1},
        {"Graze right ear", graze, 0.6, 0, 0.3, 90.0, 1},
        {"Graze left ear", graze, 0.6, 1, 0.3, -90.0, -1},
        {"Graze at 10 cm keeps 12 cm", graze, 0.1, 2, 0.12, 90.0, 1},
    };

    PassMaker maker;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto settings = layered();
        settings.distance = c.distanceSetting;
        // Twenty attack numbers give twenty different variations to hold against the ranges.
        for (int attackNumber = 1; attackNumber <= 20; ++attackNumber)
        {
            const auto p = maker.make (c.attack, attackNumber, c.passNumber, settings);
            EXPECT_GE (p.distance, 0.9 * c.closest - 1e-12);
            EXPECT_LE (p.distance, 1.1 * c.closest + 1e-12);
            // The angle varies by up to 8° around its base and is not wrapped: a base of 315° must
            // not come back as -45°.
            EXPECT_NEAR (p.angle * 180.0 / pi, c.baseDegrees, 8.0);
            EXPECT_EQ (p.direction, c.direction);
        }
    }
}

TEST (PassCreation, VariationDependsOnlyOnAttackAndPassNumbers)
{
    PassMaker maker;
    const auto settings = layered();
    const auto first = maker.make (shuriken, 3, 2, settings);
    maker.make (graze, 9, 5, settings); // anything in between
    // Exact equality is intended: the same numbers must give the same variation, which a generator
    // running on from call to call could not do.
    const auto again = maker.make (shuriken, 3, 2, settings);
    const auto nextPass = maker.make (shuriken, 3, 3, settings);
    const auto nextAttack = maker.make (shuriken, 4, 2, settings);

    EXPECT_EQ (first.distance, again.distance);
    EXPECT_EQ (first.angle, again.angle);
    EXPECT_EQ (first.gain, again.gain);
    EXPECT_EQ (first.doppler, again.doppler);
    EXPECT_NE (first.distance, nextPass.distance);
    EXPECT_NE (first.distance, nextAttack.distance);
}

TEST (PassCreation, LevelFollowsVelocityAndIntensity)
{
    // 30 × log10 (127 / 100) ≈ 3.114 dB at velocity 127; +6 dB Intensity on top, then ±1 dB.
    struct Case
    {
        const char* name;
        float intensity;
        double intensityDb;
        double centreDb;
    };
    // The level is 30 × log10 (intensity × 127 / 100) plus the Intensity setting. The ratio stops
    // at 0.05, so velocity 0 gives about -39 dB and not minus infinity.
    const Case cases[] = {
        {"velocity 127, Intensity 6 dB", 1.0f, 6.0, 9.1141},
        {"pad, Intensity 0 dB", 100.0f / 127.0f, 0.0, 0.0},
        {"velocity 0 stops at the floor", 0.0f, 0.0, 30.0 * std::log10 (0.05)},
    };

    PassMaker maker;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto settings = layered();
        settings.intensityDb = c.intensityDb;
        double lowest = 1e9, highest = -1e9;
        // Each pass number draws its own level variation; 64 of them are enough to show most of
        // the 2 dB span.
        for (int pass = 0; pass < 64; ++pass)
        {
            const double db = gainDb (maker.make (blade, 1, pass, settings, c.intensity));
            lowest = std::min (lowest, db);
            highest = std::max (highest, db);
        }
        EXPECT_GE (lowest, c.centreDb - 1.0 - 1e-3);
        EXPECT_LE (highest, c.centreDb + 1.0 + 1e-3);
        EXPECT_GT (highest - lowest, 1.5); // the ±1 dB is actually used
    }
}

TEST (PassCreation, SliceCompensationMakesThePassAsLoudAsWhatItReplaces)
{
    PassMaker maker;
    for (int pass = 0; pass < 8; ++pass)
    {
        auto settings = layered();
        settings.intensityDb = 4.0; // needs a boost, but less than the cap
        settings.air = 0.3;
        const auto layer = maker.make (shuriken, 2, pass, settings);
        settings.blend = BlendMode::duck;
        const auto duck = maker.make (shuriken, 2, pass, settings);
        EXPECT_EQ (layer.gain, duck.gain); // no compensation outside Slice

        settings.blend = BlendMode::slice;
        const auto slice = maker.make (shuriken, 2, pass, settings);

        // The pass's energy per channel over its window, summed over every sample.
        const auto path = PassEngine::computePath (slice, 48000.0);
        double energy = 0.0;
        for (int d = 0; d < path.total; ++d)
        {
            const double t = (d - path.approach) / 48000.0;
            // Signed distance along the straight path in metres, zero at the closest point;
            // approach and departure each have their own speed. The two lines below turn the path
            // by its angle, which leaves the distance from the listener at sqrt (s² + distance²).
            const double s = t * (t < 0 ? path.speedApproach : path.speedDeparture) * path.direction;
            const double x = s * path.cosAngle + path.distance * path.sinAngle;
            const double y = path.distance * path.cosAngle - s * path.sinAngle;
            // Closeness, 1 at the closest point and falling with distance. The direct sound's
            // energy goes with its cube, while the air's amplitude goes with its square and the
            // Air setting.
            const double p = path.distance / std::sqrt (x * x + y * y);
            const double e = passEnvelope (path, d);
            energy += std::pow (p, 3.0) * e * e + std::pow (settings.air * p * p * e, 2.0);
        }
        // The pass lasts 0.1 s, 80 % of the 0.125 s step. The window is 1.25 times that but no
        // longer than the step, here 0.125 s or 6,000 samples.
        const double window = std::min (1.25 * 0.1, 0.125);
        // The factor 0.5 shares the energy between the two channels. Multiplied by the slice gain,
        // the result should be 1.
        const double rms = std::sqrt (energy * 0.5 / (window * 48000.0)) * slice.gain;
        EXPECT_NEAR (rms, 1.0, 0.01) << "pass " << pass;
        // The compensation must lie strictly between no boost and the cap of 10^(9 / 20) ≈ 2.818;
        // at either limit the RMS above could not be expected to reach 1.
        EXPECT_GT (slice.gain / layer.gain, 1.0);
        EXPECT_LT (slice.gain / layer.gain, 2.81838293);
    }

    // A quiet setting is raised by +9 dB at most; a loud one is never lowered.
    auto quiet = layered();
    quiet.intensityDb = -12.0;
    const double quietLayer = maker.make (blade, 1, 0, quiet).gain;
    quiet.blend = BlendMode::slice;
    EXPECT_NEAR (maker.make (blade, 1, 0, quiet).gain / quietLayer, 2.81838293, 1e-12);

    auto loud = layered();
    loud.intensityDb = 6.0;
    loud.distance = 1.0;
    // Full velocity and +6 dB give about 9.1 dB before variation, already loud enough that Slice
    // must leave the gain exactly as it is.
    const double loudLayer = maker.make (blade, 1, 0, loud, 1.0f).gain;
    loud.blend = BlendMode::slice;
    EXPECT_EQ (maker.make (blade, 1, 0, loud, 1.0f).gain, loudLayer);
}

TEST (PassCreation, ClosestPointAndFadesFollowSharpness)
{
    struct Case
    {
        double sharpness;
        int32_t approach, departure, fadeIn, fadeOut;
    };
    // The approach takes 0.5 + 0.3 × sharpness of the 4,800 samples: at 0.4 that is 0.62, or
    // 2,976. The fade-in is 35 % of the approach with the fraction dropped, so 1,041.6 becomes
    // 1,041. The fade-out blends from 60 % of the departure at sharpness 0 to a fixed 4 ms at
    // sharpness 1.
    const Case cases[] = {
        {1.0, 3840, 960, 1344, 192}, // 0.1 s at 48 kHz
        {0.0, 2400, 2400, 840, 1440},
        {0.4, 2976, 1824, 1041, 733}, // 0.6 × 0.6 × 1,824 + 0.4 × 0.004 × 48,000 = 733.44
    };

    PassMaker maker;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sharpness);
        auto settings = layered();
        settings.sharpness = c.sharpness;
        const auto p = maker.make (blade, 1, 0, settings); // Length 80 % of 0.125 s: 0.1 s
        const auto path = PassEngine::computePath (p, 48000.0);
        EXPECT_EQ (p.approach, c.approach);
        EXPECT_EQ (p.departure, c.departure);
        EXPECT_EQ (path.total, 4800);
        EXPECT_EQ (path.fadeIn, c.fadeIn);
        EXPECT_EQ (path.fadeOut, c.fadeOut);
    }
}

TEST (PassCreation, DopplerDelayGivesThePitchRatiosAtBothEnds)
{
    struct Case
    {
        AttackType attack;
        double doppler, sharpness;
    };
    const Case cases[] = {{blade, 2.5, 0.7}, {whirlwind, 6.0, 0.0}, {graze, 1.0, 1.0}, {shuriken, 0.0, 0.5}};

    PassMaker maker;
    for (const auto& c : cases)
    {
        auto settings = layered();
        settings.doppler = c.doppler;
        settings.sharpness = c.sharpness;
        // Called for the state it leaves in the engine: startVoice is not given an attack type or
        // number.
        maker.make (c.attack, 5, 0, settings);
        auto& voice = maker.engine.voices[0];
        maker.engine.startVoice (voice, 1, 100000, 0.125, settings);

        const double semitones = voice.params.doppler;
        // A setting of 0 must switch the effect off completely, so the variation of up to 0.4
        // semitones must not apply to it.
        if (c.doppler == 0.0)
            EXPECT_EQ (semitones, 0.0);
        else
            EXPECT_NEAR (semitones, c.doppler, 0.4 + 1e-12);

        auto delayAt = [&] (int64_t d)
        {
            const auto point = passPointAt (voice.path, d);
            // The last argument tells the approach from the departure, as the two sides bend the
            // pitch by different amounts. The closest sample itself counts as departure.
            return dopplerDelay (voice, point.r, d < voice.params.approach);
        };
        const int64_t total = voice.path.total;
        // Reading a delay line whose delay changes by x samples per sample plays it at 1 - x times
        // the speed, so a shrinking delay raises the pitch.
        const double startRatio = 1.0 - (delayAt (1) - delayAt (0));
        const double endRatio = 1.0 - (delayAt (total - 1) - delayAt (total - 2));

        EXPECT_NEAR (startRatio, std::pow (2.0, semitones / 12.0), 2e-3);
        // Sharpness deepens the fall after the closest point. With 6 semitones at sharpness 0 the
        // ratios are about 1.414 and 0.707; at sharpness 1 the fall is 1.5 times the rise.
        EXPECT_NEAR (endRatio, std::pow (2.0, -(1.0 + 0.5 * c.sharpness) * semitones / 12.0), 2e-3);
        // The delay is shortest at the closest point, where two samples remain. Without Doppler it
        // stays at 2 from the start.
        EXPECT_NEAR (delayAt (voice.params.approach), 2.0, 1e-12);
        if (c.doppler == 0.0)
            EXPECT_EQ (delayAt (0), 2.0);
    }
}

TEST (PassCreation, ColourSetsTheToneRanges)
{
    struct Case
    {
        double colour, lowpassMax, lowpassMin, airBase;
    };
    // Both low-pass limits move linearly with Color, so 0.5 gives the midpoints 12,000 and 2,100.
    // The air base moves by equal ratios: its middle is sqrt (3500 × 500) ≈ 1322.876.
    const Case cases[] = {
        {0.0, 18000.0, 3000.0, 3500.0}, {1.0, 6000.0, 1200.0, 500.0}, {0.5, 12000.0, 2100.0, 1322.876}};

    PassMaker maker;
    for (const auto& c : cases)
    {
        auto settings = layered();
        settings.colour = c.colour;
        maker.make (blade, 1, 0, settings);
        auto& voice = maker.engine.voices[3];
        maker.engine.startVoice (voice, 7, 100000, 0.125, settings);
        EXPECT_NEAR (voice.lowpassMax, c.lowpassMax, 1e-9);
        EXPECT_NEAR (voice.lowpassMin, c.lowpassMin, 1e-9);
        EXPECT_NEAR (voice.airBase, c.airBase, 1e-3);
        EXPECT_EQ (voice.serial, 7);
        // The given sample is where the pass is closest, so the voice has to start one approach
        // earlier.
        EXPECT_EQ (voice.passStart, 100000 - voice.params.approach);
        EXPECT_TRUE (voice.active);
    }
}
