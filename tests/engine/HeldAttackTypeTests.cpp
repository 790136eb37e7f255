#include "EngineTestSupport.h"
#include "Pi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// While an attack is held (the pad, Continuous or a note), every grid line plays whoever leads
// the hold at that line: a note with its own type and velocity, otherwise the attack selector's
// type. At 1/16, 120 bpm and 48 kHz the lines lie 6,000 samples apart; Length 80 % and
// Sharpness 40 % give a pass of 0.1 s whose closest point comes 0.62 × 4,800 = 2,976 samples
// after its start, and a Graze pass (1.4 times as long) 0.62 × 6,720 = 4,166 samples after it.

namespace
{
using enum AttackType;
constexpr float padIntensity = 100.0f / 127.0f;
const char* const typeNames[] = {"Blade", "Shuriken", "Whirlwind", "Graze"};

/** A launched pass with the type and intensity it was made with. */
struct TypedPass
{
    LaunchedPass pass;
    AttackType attack = fromParameter;
    float intensity = 0.0f;
    int64_t launchBlock = 0; // first sample of the host block that launched it
};

/** Runs noise through the engine, holding from sample 0 on, and records every pass with its
    type. `changeSelector` may change the settings before any block. */
struct HeldRender
{
    EngineDriver driver;
    std::vector<TypedPass> passes;
    std::vector<float> left, right;

    explicit HeldRender (AttackType selector)
    {
        driver.settings = sixteenths (selector);
        driver.afterBlock = [this] (int64_t blockStart, int)
        {
            for (const auto& voice : driver.engine.voices)
                if (voice.active && voice.serial > lastSerial)
                {
                    // At 1/16 a block of 512 samples launches one pass at most, so the engine's
                    // type and intensity after the block are those of that pass.
                    TypedPass p;
                    p.pass = {voice.serial,          voice.params.gridSample, voice.passStart,
                              voice.params.approach, voice.params.direction,  voice.params.angle,
                              voice.params.distance, voice.params.gain,       voice.params.doppler};
                    p.attack = driver.engine.currentAttack;
                    p.intensity = driver.engine.currentIntensity;
                    p.launchBlock = blockStart;
                    passes.push_back (p);
                }
            for (const auto& voice : driver.engine.voices)
                lastSerial = std::max (lastSerial, voice.serial);
        };
    }

    /** Renders `samples` more samples of the noise with these events. */
    void run (int64_t samples, const std::vector<TimedEvent>& events)
    {
        const auto from = (size_t)driver.engine.sampleCounter;
        auto l = testNoise (from + (size_t)samples, 3u), r = testNoise (from + (size_t)samples, 5u);
        std::vector<float> blockLeft (l.begin() + (std::ptrdiff_t)from, l.end());
        std::vector<float> blockRight (r.begin() + (std::ptrdiff_t)from, r.end());
        driver.run (blockLeft, blockRight, events);
        left.insert (left.end(), blockLeft.begin(), blockLeft.end());
        right.insert (right.end(), blockRight.begin(), blockRight.end());
    }

    const TypedPass* at (int64_t gridSample) const
    {
        for (const auto& p : passes)
            if (p.pass.gridSample == gridSample)
                return &p;
        return nullptr;
    }

    int32_t lastSerial = 0;
};

/** What a pass's path says about its type, independent of the engine's bookkeeping: Whirlwind
    circles at 5/3 of Distance (30 cm), Graze runs beside an ear at half of it (but at least
    12 cm), Blade and Shuriken cross in front at Distance; each ±10 % and ±8°. */
const char* pathShape (const LaunchedPass& p)
{
    const double degrees = std::abs (p.angle) * 180.0 / maths::pi;
    if (p.distance >= 0.45 && p.distance <= 0.55)
        return "circle";
    if (p.distance >= 0.135 && p.distance <= 0.165 && degrees >= 82.0 && degrees <= 98.0)
        return "beside an ear";
    if (p.distance >= 0.27 && p.distance <= 0.33 && degrees <= 8.0)
        return "across the front";
    return "unknown";
}

const char* shapeOf (AttackType attack)
{
    return attack == whirlwind ? "circle" : attack == graze ? "beside an ear" : "across the front";
}

/** The pass's gain range in Layer at Intensity 3 dB for a strike strength: 30 × log10 of the
    velocity over 100, ±1 dB of variation. */
void expectGainOf (const LaunchedPass& p, float intensity)
{
    const double db = 30.0 * std::log10 (std::max (intensity * 127.0 / 100.0, 0.05)) + 3.0;
    const double gainDb = 20.0 * std::log10 (p.gain);
    EXPECT_GE (gainDb, db - 1.0 - 1e-9);
    EXPECT_LE (gainDb, db + 1.0 + 1e-9);
}

void expectPass (const HeldRender& r, int64_t gridSample, AttackType attack, float intensity)
{
    SCOPED_TRACE ("line at " + std::to_string (gridSample));
    const auto* p = r.at (gridSample);
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->attack, attack) << "plays " << typeNames[choiceIndex (p->attack)] << ", not "
                                  << typeNames[choiceIndex (attack)];
    EXPECT_STREQ (pathShape (p->pass), shapeOf (attack));
    EXPECT_FLOAT_EQ (p->intensity, intensity);
    expectGainOf (p->pass, intensity);
    // Each pass begins whole: not before the block that launched it.
    EXPECT_GE (p->pass.passStart, p->launchBlock);
}
} // namespace

TEST (HeldAttackType, EveryHeldLinePlaysTheSelectorsType)
{
    struct Case
    {
        const char* name;
        AttackType newType;
        int64_t switchAt;     // a block boundary
        int64_t firstNewLine; // derived from the pass starts above
    };
    const Case cases[] = {
        // Beat 4: the pass of the line at 96,000 began at 93,024; the next begins at 99,024.
        {"Whirlwind from beat 4", whirlwind, 96000, 102000},
        // Graze passes of the line at 102,000 begin at 97,834, Blade passes at 99,024.
        {"Graze before the Graze pass of the next line begins", graze, 97280, 102000},
        // After 97,834 the Graze pass can no longer begin whole; the Blade pass still can, and
        // Graze takes the line after.
        {"Graze after the Graze pass of the next line began", graze, 98304, 108000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeldRender changed (blade), reference (blade);
        changed.run (c.switchAt, {{0, true}});
        reference.run (c.switchAt, {{0, true}});
        changed.driver.settings.attack = c.newType;
        changed.run (160000 - c.switchAt, {});
        reference.run (160000 - c.switchAt, {});

        for (int64_t line = 6000; line <= 150000; line += 6000)
            expectPass (changed, line, line < c.firstNewLine ? blade : c.newType, padIntensity);

        // The render is the same as without the change until the first pass of the new type
        // begins. A Whirlwind pass straight ahead sounds like a Blade pass from the left in
        // Speakers (the path is the same, scaled), so the sound may part one line later.
        const int64_t newStart = c.firstNewLine - (c.newType == graze ? 4166 : 2976);
        const auto difference = firstDifference (changed.left, reference.left);
        EXPECT_GE (difference, newStart);
        EXPECT_LT (difference, c.firstNewLine + 6000);
    }
}

TEST (HeldAttackType, ANoteDuringAHoldPlaysItsTypeAndVelocityUntilItsRelease)
{
    struct Case
    {
        const char* name;
        AttackType selector;
        AttackType noteType; // fromParameter: a note outside 60 to 63
        float intensity;
        int64_t pressAt;
        std::vector<int64_t> noteLines; // the lines the note plays
    };
    // Released at 43,000: the line at 42,000 began before (at 39,024, Graze 37,834), the line at
    // 48,000 after (45,024, Graze 43,834).
    const std::vector<int64_t> from24000{24000, 30000, 36000, 42000};
    const Case cases[] = {
        // Pressed at 19,000, before the passes of the line at 24,000 begin (21,024, Graze 19,834).
        {"60 under Whirlwind", whirlwind, blade, 1.0f, 19000, from24000},
        {"61 under Whirlwind", whirlwind, shuriken, 40.0f / 127.0f, 19000, from24000},
        {"62 under Blade", blade, whirlwind, 1.0f, 19000, from24000},
        {"63 under Whirlwind", whirlwind, graze, 64.0f / 127.0f, 19000, from24000},
        {"a note outside the map", whirlwind, fromParameter, 30.0f / 127.0f, 19000, from24000},
        // At 20,500 a Graze pass for the line at 24,000 would have begun already: Graze starts
        // one line later.
        {"63 too late for the next line", blade, graze, 1.0f, 20500, {30000, 36000, 42000}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeldRender r (c.selector);
        r.run (80000, {{0, true},
                       {c.pressAt, true, c.noteType, c.intensity, AttackEvent::noteLeads, true},
                       {43000, true, fromParameter, padIntensity, AttackEvent::padLeads}});

        const AttackType noteType = c.noteType != fromParameter ? c.noteType : c.selector;
        for (int64_t line = 6000; line <= 72000; line += 6000)
        {
            const bool byNote = std::find (c.noteLines.begin(), c.noteLines.end(), line) != c.noteLines.end();
            expectPass (r, line, byNote ? noteType : c.selector, byNote ? c.intensity : padIntensity);
        }
    }
}

TEST (HeldAttackType, ANoteThatBeganTheHoldLeadsItUntilItsRelease)
{
    // A Graze note at velocity 64 begins the hold; the pad joins (no event); when the note is
    // released the pad carries on with the selector's type at the intensity the attack began
    // with, and the selector's changes play on the pad's lines only.
    HeldRender r (blade);
    r.run (96000, {{19000, true, graze, 64.0f / 127.0f, AttackEvent::holdEdge, true},
                   {43000, true, fromParameter, padIntensity, AttackEvent::padLeads}});
    r.driver.settings.attack = whirlwind;
    r.run (24000, {});

    for (int64_t line = 24000; line <= 42000; line += 6000)
        expectPass (r, line, graze, 64.0f / 127.0f);
    for (int64_t line = 48000; line <= 96000; line += 6000)
        expectPass (r, line, blade, 64.0f / 127.0f);
    for (int64_t line = 102000; line <= 114000; line += 6000)
        expectPass (r, line, whirlwind, 64.0f / 127.0f);
}
