/*
 * Checks how one pass is rendered, from the arithmetic of a single read up to whole runs through
 * the engine. The lower tests call the interpolation, envelope, filter and fade-table functions
 * directly and compare them with closed formulas. SingleVoice starts one voice by hand on a
 * constant input, so that its output is its gain curve, and the pan test recomputes that curve
 * from the path's geometry. The later tests go through EngineDriver, feeding noise and a short tap
 * and inspecting the voice or the wet buffers after each block, since the next block changes them.
 */
#include "EngineTestSupport.h"
#include "PassGeometry.h"
#include "Pi.h"

#include <gtest/gtest.h>

namespace
{
using maths::pi;

/** A single voice reading a delay line full of DC, rendered block by block. */
struct SingleVoice
{
    PassEngine engine;
    std::vector<double> left, right; // per pass sample d

    // Starts slot 0 directly, with no events or transport, so the attack type goes straight into
    // the engine and the counters are set by hand to those of a first attack's first pass. The pan
    // test depends on that: its left-to-right direction is the one of Blade's first pass.
    SingleVoice (AttackType attack, OutputMode output, double sharpness = 0.7)
    {
        engine.prepare (48000.0, 512);
        // A constant reads the same at any delay, so the Doppler shift and the interpolation drop
        // out and only gains remain. Both the plain and the oversampled line are filled, so it
        // does not matter which one the voice reads.
        std::fill (engine.sourceLine.begin(), engine.sourceLine.end(), 1.0f);
        std::fill (engine.sourceOversampled.samples.begin(), engine.sourceOversampled.samples.end(), 1.0f);

        EngineSettings settings;
        settings.blend = BlendMode::layer;
        settings.air = 0.0;
        settings.output = output;
        settings.sharpness = sharpness;
        engine.currentAttack = attack;
        engine.attackCounter = 1;
        engine.passCount = 0;
        engine.startVoice (engine.voices[0], 1, 10000, 0.125, settings);
    }

    // Blocks are counted from the pass's own start, so index d in left and right is pass sample d.
    // The loop ends when renderVoice clears the voice's active flag, and samples past the path's
    // total are dropped: a total of 1,300 takes three blocks, 1,536 samples, of which the last 236
    // are not kept.
    void renderAll()
    {
        auto& voice = engine.voices[0];
        for (int64_t blockStart = voice.passStart; voice.active; blockStart += 512)
        {
            std::fill (engine.wetLeft.begin(), engine.wetLeft.end(), 0.0f);
            std::fill (engine.wetRight.begin(), engine.wetRight.end(), 0.0f);
            engine.renderVoice (voice, blockStart, 512);
            for (int i = 0; i < 512 && (int)left.size() < voice.path.total; ++i)
            {
                left.push_back (engine.wetLeft[(size_t)i]);
                right.push_back (engine.wetRight[(size_t)i]);
            }
        }
    }
};

/** High- and low-frequency gains of a head-shadow filter. */
double shadowAtNyquist (const EarChain& e)
{
    // At Nyquist z is -1, so the delayed terms change sign; at DC, below, z is 1 and they add.
    return (e.shadowB0 - e.shadowB1) / (1.0 - e.shadowA1);
}
double shadowAtDc (const EarChain& e)
{
    return (e.shadowB0 + e.shadowB1) / (1.0 + e.shadowA1);
}
} // namespace

TEST (VoiceRendering, CatmullRomReads)
{
    std::vector<float> line = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const int64_t mask = 7;

    EXPECT_EQ (PassEngine::readCubic (line.data(), mask, 2.0), 1.0);
    EXPECT_EQ (PassEngine::readCubic (line.data(), mask, 3.0), 0.0);
    // An impulse between two taps: the kernel weights -1/16, 9/16, 9/16, -1/16.
    EXPECT_DOUBLE_EQ (PassEngine::readCubic (line.data(), mask, 1.5), 0.5625);
    // Position 3.5 reads entries 2 to 5, so the impulse at 2 falls on the outermost tap and comes
    // back with its negative weight, -1/16.
    EXPECT_DOUBLE_EQ (PassEngine::readCubic (line.data(), mask, 3.5), -0.0625);
    // Positions wrap around the line, negative ones included.
    EXPECT_DOUBLE_EQ (PassEngine::readCubic (line.data(), mask, 9.5), 0.5625);
    // Position -6.5 lies between -7 and -6, which the mask takes to entries 1 and 2, the same
    // place as 1.5. Rounding towards zero instead of down would start from -6 and read the wrong
    // taps.
    EXPECT_DOUBLE_EQ (PassEngine::readCubic (line.data(), mask, -6.5), 0.5625);

    // A straight line is read exactly.
    for (int i = 0; i < 8; ++i)
        line[(size_t)i] = (float)i;
    // The four taps here are entries 2 to 5, clear of the wrap from 7 back to 0, where the line is
    // not straight.
    EXPECT_DOUBLE_EQ (PassEngine::readCubic (line.data(), mask, 3.25), 3.25);
}

TEST (VoiceRendering, EnvelopeStartsAndEndsAtZero)
{
    PassPath path;
    path.total = 1000;
    path.fadeIn = 100;

    struct Case
    {
        int32_t fadeOut;
        int64_t d;
        double expected;
    };
    // The fade-out counts its first sample as step 1, so its last step falls on the pass's last
    // sample: with 200 samples out of 1,000, sample 800 is step 1, 900 is step 101 and 999 is step
    // 200, exactly zero. A fade-out of 1 therefore leaves 998 at full level and silences only 999.
    const Case cases[] = {
        {1, 0, 0.0},
        {1, 50, 0.5},
        {1, 500, 1.0},
        {1, 999, 0.0},
        {1, 998, 1.0},
        {200, 800, 0.5 + 0.5 * std::cos (pi / 200.0)},
        {200, 900, 0.5 + 0.5 * std::cos (pi * 101.0 / 200.0)},
        {200, 999, 0.0},
    };
    for (const auto& c : cases)
    {
        path.fadeOut = c.fadeOut;
        EXPECT_NEAR (passEnvelope (path, c.d), c.expected, 1e-12) << c.fadeOut << " " << c.d;
    }
}

TEST (VoiceRendering, RememberedFadeCosinesAreTheLibrarysOwn)
{
    // Lengths held one after another, each asked for in an order a pass never uses (backwards,
    // beyond both ends, with another length in between): a stale or misplaced entry, or one
    // kept from the length held before, differs from the library's cosine in some bit.
    struct Step
    {
        int32_t held;
        int32_t asked;
    };
    // The pair {40, 100} asks for a length other than the one held, and {101, 101} goes one beyond
    // the length the table was prepared for; both must still give the exact cosine.
    const Step steps[] = {{40, 40}, {100, 100}, {40, 40}, {40, 100}, {101, 101}, {7, 7}, {100, 100}};

    FadeCosineTable table;
    table.prepare (100);
    for (const auto& step : steps)
    {
        table.holdLength (step.held);
        // The second round asks for the same values again, so an answer remembered from the first
        // is compared as well as a fresh one.
        for (int pass = 0; pass < 2; ++pass)
            for (int64_t k = step.asked + 1; k >= -1; --k)
            {
                // The comparison is exact, so the order of operations counts: multiplying by k
                // before dividing can round differently from dividing first.
                const double expected = std::cos (pi * (double)k / (double)step.asked);
                ASSERT_EQ (table.at (k, step.asked), expected)
                    << "held " << step.held << ", asked " << step.asked << ", k " << k;
            }
    }
}

TEST (VoiceRendering, SpeakersPanKeepsConstantPowerAlongThePath)
{
    SingleVoice v (AttackType::blade, OutputMode::speakers);
    v.renderAll();
    const auto& voice = v.engine.voices[0];
    const auto& path = voice.path;
    ASSERT_EQ ((int)v.left.size(), path.total);

    int checked = 0;
    for (int d = 300; d < path.total - 1; ++d)
    {
        // Where the pass is, from the definition of its path.
        const double t = (d - path.approach) / 48000.0;
        // Time is zero at the closest point, where s is 0 and the position is (distance × sin,
        // distance × cos), exactly the path's distance from the listener. Approach and departure
        // have their own speeds, so the sign of t picks one.
        const double s = t * (t < 0 ? path.speedApproach : path.speedDeparture) * path.direction;
        const double x = s * path.cosAngle + path.distance * path.sinAngle;
        const double y = path.distance * path.cosAngle - s * path.sinAngle;
        const double r = std::hypot (x, y);
        const double expectedLevel =
            std::pow (path.distance / r, 1.5) * passEnvelope (path, d) * voice.params.gain;
        // Where both channels fade towards nothing, their ratio says little about the angle, so
        // levels more than 60 dB below full scale are left out.
        if (expectedLevel < 1e-3)
            continue;

        const double l = v.left[(size_t)d], rr = v.right[(size_t)d];
        EXPECT_NEAR (std::sqrt (l * l + rr * rr), expectedLevel, 1e-5 * expectedLevel + 1e-7) << d;
        // The channels are the cosine and sine of one pan angle, which is why their squares add up
        // to the level squared. The angle runs from 0 at hard left (x / r = -1) through π/4, equal
        // channels, to π/2 at hard right.
        EXPECT_NEAR (std::atan2 (rr, l), (x / r + 1.0) * pi / 4.0, 1e-5) << d;
        ++checked;
    }
    // Guards against a loop that skips nearly every sample and so passes without testing anything.
    EXPECT_GT (checked, 4000);

    // From nearly hard left to nearly hard right (Blade's first pass runs left to right).
    EXPECT_GT (std::abs (v.left[400]), 10.0 * std::abs (v.right[400]));
    EXPECT_GT (std::abs (v.right[(size_t)path.total - 200]),
               10.0 * std::abs (v.left[(size_t)path.total - 200]));
}

TEST (VoiceRendering, HeadModelByDirection)
{
    const double itd90 = (pi / 2.0 + 1.0) * 0.0875 / 343.0 * 48000.0;                    // ≈ 31.5 samples
    // The treble gain follows the angle between the source and the ear: 0 gives 1.05 + 0.95 = 2.0,
    // a quarter turn gives cos(0.6π) ≈ -0.309 and so 0.756, and a half turn gives cos(1.2π) ≈
    // -0.809 and so 0.281.
    const double alphaFacing = 2.0, alphaSide = 1.05 + 0.95 * std::cos (1.2 * pi / 2.0); // ≈ 0.756
    const double alphaAway = 1.05 + 0.95 * std::cos (1.2 * pi);                          // ≈ 0.281

    struct Case
    {
        const char* name;
        double x, y;
        double itdLeft, itdRight, alphaLeft, alphaRight, shelf, rearGain;
    };
    // Only the ear turned away from the source is delayed. Behind the listener both ears get the
    // same cut: the shelf of 0.501 is -6 dB and the gain of 0.794 is -2 dB.
    const Case cases[] = {
        {"ahead", 0.0, 0.3, 0.0, 0.0, alphaSide, alphaSide, 1.0, 1.0},
        {"right", 0.3, 0.0, itd90, 0.0, alphaAway, alphaFacing, 1.0, 1.0},
        {"left", -0.3, 0.0, 0.0, itd90, alphaFacing, alphaAway, 1.0, 1.0},
        {"behind", 0.0, -0.3, 0.0, 0.0, alphaSide, alphaSide, 0.50118723, 0.79432823},
    };

    EXPECT_NEAR (itd90, 31.48, 0.01);
    EXPECT_NEAR (alphaSide, 0.756, 0.001);
    EXPECT_NEAR (alphaAway, 0.281, 0.001);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PassVoice voice;
        const double r = std::hypot (c.x, c.y);
        PassEngine::updateVoiceFilters (voice, c.x, c.y, r, 1.0, c.x / r, true, true);

        EXPECT_NEAR (voice.left.itdSamples, c.itdLeft, 1e-9);
        EXPECT_NEAR (voice.right.itdSamples, c.itdRight, 1e-9);
        EXPECT_NEAR (shadowAtNyquist (voice.left), c.alphaLeft, 1e-9);
        EXPECT_NEAR (shadowAtNyquist (voice.right), c.alphaRight, 1e-9);
        // The shadow shapes the treble only; bass must pass at unity from any direction.
        EXPECT_NEAR (shadowAtDc (voice.left), 1.0, 1e-12);
        EXPECT_NEAR (voice.left.rearShelf, c.shelf, 1e-8);
        EXPECT_NEAR (voice.right.rearShelf, c.shelf, 1e-8);
        EXPECT_NEAR (voice.rearGain, c.rearGain, 1e-8);

        // With the last argument false, as for speakers, the delay between the ears disappears,
        // but the rear shelf and rear gain stay.
        PassVoice speakers;
        PassEngine::updateVoiceFilters (speakers, c.x, c.y, r, 1.0, c.x / r, true, false);
        EXPECT_EQ (speakers.left.itdSamples, 0.0);
        EXPECT_NEAR (speakers.left.rearShelf, c.shelf, 1e-8);
        EXPECT_NEAR (speakers.rearGain, c.rearGain, 1e-8);
    }
}

TEST (VoiceRendering, AtTheClosestPointTheFiltersSitAtTheirTop)
{
    SingleVoice v (AttackType::shuriken, OutputMode::headphones);
    auto& voice = v.engine.voices[0];
    const auto& path = voice.path;
    const double x = path.distance * path.sinAngle, y = path.distance * path.cosAngle;
    PassEngine::updateVoiceFilters (voice, x, y, path.distance, 1.0, x / path.distance, false, true);

    // The expected sections come from the same setSvf, so this tests which cutoff the voice
    // arrives at, not the filter formula itself.
    SvfSection air, source;
    air.setSvf (voice.airBase, 0.72, 48000.0);
    source.setSvf (voice.lowpassMax, 0.70710678, 48000.0);
    for (const auto* ear : {&voice.left, &voice.right})
    {
        EXPECT_NEAR (ear->airBandpass.a1, air.a1, 1e-12);
        EXPECT_NEAR (ear->airBandpass.a2, air.a2, 1e-12);
        EXPECT_NEAR (ear->airBandpass.k, air.k, 1e-12);
        EXPECT_NEAR (ear->sourceLowpass.a2, source.a2, 1e-12);
    }
}

TEST (VoiceRendering, AVoiceStopsWhereItsPassEndsAndShowsItsLastSample)
{
    EngineDriver driver;
    driver.settings.attack = AttackType::blade;
    driver.settings.output = OutputMode::headphones;
    bool sawMiddle = false, sawEnd = false;

    driver.afterBlock = [&] (int64_t blockStart, int n)
    {
        const auto& voice = driver.engine.voices[0];
        const int64_t end = voice.passStart + voice.path.total;
        // Blocks before the first pass has taken the slot, or that end before its first sample,
        // have nothing to check.
        if (voice.serial != 1 || voice.passStart >= blockStart + n)
            return;

        if (end > blockStart + n)
        {
            // The view describes the last sample of the block just rendered: for a pass starting
            // at 1,000 and a block from 1,024 to 1,536, that is pass sample 535.
            const int64_t d = blockStart + n - 1 - voice.passStart;
            EXPECT_TRUE (voice.active);
            EXPECT_DOUBLE_EQ (voice.viewLevel,
                              passPointAt (voice.path, d).proximity * passEnvelope (voice.path, d));
            EXPECT_EQ (voice.viewId, 1);
            sawMiddle = true;
        }
        else if (end >= blockStart && !sawEnd)
        {
            EXPECT_FALSE (voice.active);
            EXPECT_EQ (voice.viewLevel, 0.0);
            EXPECT_EQ (voice.viewX, 0.0);
            EXPECT_EQ (voice.viewId, 0);
            sawEnd = true;
        }
    };

    auto left = testNoise (20000, 1), right = testNoise (20000, 2);
    driver.run (left, right, {{100, true}, {200, false}});

    // Without this, a run in which the callback never reached either branch would pass unnoticed.
    ASSERT_TRUE (sawMiddle && sawEnd);
    const auto& pass = driver.passes.at (0);
    const int64_t end = pass.passStart + driver.engine.voices[0].path.total;
    // The range takes in one sample before the pass and the one just after it, so a flag raised
    // early or dropped late fails too.
    for (int64_t i = pass.passStart - 1; i <= end; ++i)
        ASSERT_EQ (driver.voiceFlags[(size_t)i], (i >= pass.passStart && i < end) ? 1 : 0) << i;
}

TEST (VoiceRendering, PhonesPutAGrazeOnTheRightIntoTheRightEar)
{
    EngineDriver driver;
    driver.settings.attack = AttackType::graze;
    driver.settings.output = OutputMode::headphones;
    double leftEnergy = 0.0, rightEnergy = 0.0;
    driver.afterBlock = [&] (int64_t, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The wet buffers hold the passes without the dry input, whose level is alike on both
            // sides and would hide the difference. The factor of 4 in energy below is 6 dB.
            leftEnergy += driver.engine.wetLeft[(size_t)i] * driver.engine.wetLeft[(size_t)i];
            rightEnergy += driver.engine.wetRight[(size_t)i] * driver.engine.wetRight[(size_t)i];
        }
    };
    auto left = testNoise (20000, 3), right = testNoise (20000, 4);
    driver.run (left, right, {{100, true}, {200, false}});

    ASSERT_EQ (driver.passes.size(), 1u);
    EXPECT_GT (driver.passes[0].angle, 0.0);
    EXPECT_GT (rightEnergy, 4.0 * leftEnergy);
}

TEST (VoiceRendering, APassStartingPartWaySoundsTheSameWhateverTheSlotPlayedBefore)
{
    // Slot 0 first plays one of two different passes. Then the host jumps to beat 10.1, where the
    // line at beat 10.125 is 600 samples away; at 1/32 and Length 100 % its pass started
    // 0.62 × 3,000 - 600 = 1,260 samples earlier, so it begins part-way, off the 16-sample
    // refresh grid, in the same slot.
    auto render = [] (AttackType firstAttack, OutputMode firstOutput, double firstColour)
    {
        EngineDriver driver (48000.0, 500);
        driver.settings.attack = firstAttack;
        driver.settings.output = firstOutput;
        driver.settings.colour = firstColour;
        auto left = testNoise (30000, 5), right = testNoise (30000, 6);
        driver.run (left, right, {{100, true}, {200, false}});

        // Every setting returns to its default before the second run, so the renders differ only
        // in what the first run left behind. The noise seeds are the same in each call for the
        // same reason.
        driver.settings = EngineSettings{};
        driver.settings.attack = AttackType::blade;
        driver.settings.output = OutputMode::headphones;
        driver.settings.rateBeats = 0.125;
        driver.settings.length = 1.0;
        driver.settings.sharpness = 0.4;
        // startPpq is the beat at sample 0, while the driver's sample count carries on from the
        // first run. At 24,000 samples a beat, 30,000 samples are 1.25 beats, so starting from
        // 8.85 puts sample 30,000 at beat 10.1.
        driver.host.startPpq = 10.1 - 30000.0 / 24000.0;
        left = testNoise (12000, 7);
        right = testNoise (12000, 8);
        driver.run (left, right, {{30000, true}, {30001, false}});

        EXPECT_EQ (driver.passes.back().passStart, 30000 + 600 - 1860);
        left.insert (left.end(), right.begin(), right.end());
        return left;
    };

    const auto reference = render (AttackType::blade, OutputMode::headphones, 0.0);
    // A result of -1 means no sample differs in either channel, as the right one is appended to
    // the left. Filter or smoothing state surviving from the slot's earlier pass would show up
    // here.
    EXPECT_EQ (firstDifference (reference, render (AttackType::graze, OutputMode::headphones, 1.0)), -1);
    EXPECT_EQ (firstDifference (reference, render (AttackType::shuriken, OutputMode::speakers, 0.5)), -1);
}

TEST (VoiceRendering, ArithmeticShortcutsStayWithinAFewUnitsInTheLastPlace)
{
    // p × √p for p^1.5 and √(x² + y²) for hypot: relative errors of a few 1e-16, some 300 dB below
    // the signal, so the rendered sound cannot tell them apart.
    double worstPower = 0.0, worstLength = 0.0;
    // Starts at 1 because p = 0 would divide zero by zero, and std::max with the NaN as its second
    // argument keeps the old worst value, hiding it.
    for (int i = 1; i <= 100000; ++i)
    {
        const double p = i / 100000.0;
        worstPower = std::max (worstPower, std::abs (distanceLaw (p) / std::pow (p, 1.5) - 1.0));
    }
    for (int i = -300; i <= 300; ++i)
        for (int j = -300; j <= 300; ++j)
        {
            // The offset keeps x away from zero on the whole grid (the nearest values are 0.0075
            // and -0.0125), so the length divided by is never zero.
            const double x = i * 0.02 + 0.0875, y = j * 0.0137;
            worstLength = std::max (worstLength, std::abs (planeDistance (x, y) / std::hypot (x, y) - 1.0));
        }

    EXPECT_LT (worstPower, 1e-15);
    EXPECT_LT (worstLength, 1e-15);
}
