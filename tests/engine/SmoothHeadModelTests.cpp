#include "EngineTestSupport.h"
#include "PassGeometry.h"
#include "SoundMeasures.h"

#include <gtest/gtest.h>

#include <array>

// The settings that follow a pass's position (interaural delay, head shadow, distance low-pass,
// air band, rear shelf and gain) are worked out every 16 samples. Held between those points they
// form a staircase, heard as a buzz at the tone ± fs/16 and as a tick at each pass's closest
// point, where they move fastest. These renders measure both the way an engineer would.

namespace
{
using enum AttackType;
using enum OutputMode;

struct Attack
{
    const char* name;
    AttackType attack;
    double rateBeats;
    OutputMode output;
};

/** An attack held from the first sample at 120 bpm: Slice, Low Hold off, no Doppler and no air,
    so that nothing but the pass's own motion changes the sound. */
EngineSettings heldAttack (const Attack& a)
{
    auto s = defaultSoundWithoutAir();
    s.attack = a.attack;
    s.rateBeats = a.rateBeats;
    s.output = a.output;
    s.doppler = 0.0;
    return s;
}

struct Render
{
    std::vector<float> left, right;
};

Render renderHeld (const Attack& a, double sampleRate, std::vector<float> input, double intensityDb)
{
    EngineDriver driver (sampleRate, 512);
    driver.settings = heldAttack (a);
    driver.settings.intensityDb = intensityDb;
    Render out{input, std::move (input)};
    driver.run (out.left, out.right, {{0, true}});
    return out;
}

/** Welch size giving bins of at most about 12 Hz at any of the sample rates. */
size_t analysisSize (double sampleRate)
{
    size_t size = 4096;
    while ((double)size * 12.0 < sampleRate)
        size *= 2;
    return size;
}

/** The louder of the two sidebands at tone ± fs/16 (each a 100 Hz band), in dB against the
    tone's own ±300 Hz band, which holds the spread the passes' level changes give it. A sideband
    within 1 kHz of the tone or of DC lies in that spread (or at 0 Hz) and is not read. */
double worstSidebandDbc (const std::vector<float>& x, double sampleRate, double tone, size_t from)
{
    const auto power = sound::powerSpectrum (x, analysisSize (sampleRate), from);
    const double toneBand = sound::bandPower (power, sampleRate, tone - 300.0, tone + 300.0);
    const double offset = sampleRate / 16.0;

    double worst = -400.0;
    for (double centre : {std::abs (tone - offset), tone + offset})
        if (centre > 1000.0 && std::abs (centre - tone) > 1000.0 && centre < sampleRate / 2.0 - 1000.0)
            worst = std::max (
                worst, sound::powerRatioDb (
                           sound::bandPower (power, sampleRate, centre - 50.0, centre + 50.0), toneBand));
    return worst;
}

/** A vowel-like voice: a glottal buzz gliding between 100 and 160 Hz through three formants, in
    syllables four times a second, with nothing above 4 kHz; peak -20 dBFS. */
std::vector<float> speechLike (size_t n, double sampleRate)
{
    constexpr double pi = sound::pi;
    std::vector<double> v (n, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double)i / sampleRate;
        const double f0 = 130.0 + 30.0 * std::sin (2.0 * pi * 0.7 * t);
        phase += 2.0 * pi * f0 / sampleRate;
        const double syllable = std::sin (pi * 4.0 * t) * std::sin (pi * 4.0 * t);

        double sum = 0.0;
        for (int h = 1; h * f0 < 4000.0; ++h)
        {
            const double f = h * f0;
            const double formants = std::exp (-std::pow ((f - 700.0) / 250.0, 2.0)) +
                                    0.5 * std::exp (-std::pow ((f - 1200.0) / 300.0, 2.0)) +
                                    0.3 * std::exp (-std::pow ((f - 2600.0) / 400.0, 2.0)) + 0.02;
            sum += formants / h * std::sin (h * phase);
        }
        v[i] = sum * syllable;
    }

    double peak = 0.0;
    for (double s : v)
        peak = std::max (peak, std::abs (s));
    std::vector<float> out (n);
    for (size_t i = 0; i < n; ++i)
        out[i] = (float)(v[i] / peak * 0.1);
    return out;
}

/** The loudest 5 ms of what lies above 16.5 kHz (8th-order Butterworth high-pass), in dBFS, from
    sample `from` on: a tick shows as a burst there. */
double loudestHighBandDb (const std::vector<float>& x, double sampleRate, size_t from)
{
    const auto high = sound::butterworth (x, sampleRate, 16500.0, 8, true);
    const size_t window = (size_t)(0.005 * sampleRate);
    double loudest = 0.0;
    for (size_t start = from; start + window <= high.size(); start += window)
    {
        double energy = 0.0;
        for (size_t i = start; i < start + window; ++i)
            energy += high[i] * high[i];
        loudest = std::max (loudest, energy / (double)window);
    }
    return 10.0 * std::log10 (std::max (loudest, 1e-30));
}
} // namespace

TEST (SmoothHeadModel, NoSidebandsAtASixteenthOfTheSampleRate)
{
    // -12 dBFS tones. Intensity -6 dB keeps the soft limiter out, whose odd harmonics of the tone
    // would fall on the sidebands' places at 96 and 192 kHz, where fs/16 is a multiple of it.
    const Attack blade8T{"Blade 1/8T, Headphones", blade, 1.0 / 3.0, headphones};
    const Attack shuriken32{"Shuriken 1/32, Headphones", shuriken, 0.125, headphones};
    const Attack whirlwind16{"Whirlwind 1/16, Headphones", whirlwind, 0.25, headphones};
    const Attack graze16{"Graze 1/16, Headphones", graze, 0.25, headphones};
    const Attack shuriken32Speakers{"Shuriken 1/32, Speakers", shuriken, 0.125, speakers};

    // The buzz is loudest where fs/16 is lowest; the higher rates check the fastest passes.
    struct Case
    {
        double sampleRate;
        std::vector<Attack> attacks;
    };
    const Case cases[] = {
        {44100.0, {blade8T, shuriken32, whirlwind16, graze16, shuriken32Speakers}},
        {48000.0, {blade8T, shuriken32, whirlwind16, graze16, shuriken32Speakers}},
        {96000.0, {blade8T, shuriken32}},
        {192000.0, {blade8T, shuriken32}},
    };

    for (const auto& c : cases)
        for (const auto& a : c.attacks)
            for (double tone : {6000.0, 1000.0})
            {
                const double fs = c.sampleRate;
                SCOPED_TRACE (testing::Message() << a.name << ", " << tone << " Hz at " << fs << " Hz");
                // One second from half a second on: 6 to 16 passes.
                const auto out =
                    renderHeld (a, fs, sound::sine ((size_t)(1.5 * fs), fs, tone, 0.25118864), -6.0);
                const auto from = (size_t)(0.5 * fs);

                EXPECT_LE (worstSidebandDbc (out.left, fs, tone, from), -60.0);
                EXPECT_LE (worstSidebandDbc (out.right, fs, tone, from), -60.0);
            }
}

TEST (SmoothHeadModel, NoTickAtTheClosestPoint)
{
    // Headphones may add high frequencies (the head shadow lifts the ear facing the pass), but
    // not a burst the loudspeaker render of the same voice does not have.
    const Attack attacks[] = {
        {"Blade 1/8T", blade, 1.0 / 3.0, headphones},
        {"Shuriken 1/32", shuriken, 0.125, headphones},
        {"Whirlwind 1/16", whirlwind, 0.25, headphones},
        {"Graze 1/16", graze, 0.25, headphones},
    };

    for (double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        const auto voice = speechLike ((size_t)(2.0 * sampleRate), sampleRate);
        for (const auto& a : attacks)
        {
            SCOPED_TRACE (testing::Message() << a.name << " at " << sampleRate << " Hz");
            auto asSpeakers = a;
            asSpeakers.output = speakers;
            const auto phones = renderHeld (a, sampleRate, voice, 3.0);
            const auto reference = renderHeld (asSpeakers, sampleRate, voice, 3.0);
            const auto from = (size_t)(0.5 * sampleRate);

            // Below -120 dBFS, under the noise of a 20-bit converter, a burst is no tick.
            auto allowed = [&] (const std::vector<float>& x)
            { return std::max (loudestHighBandDb (x, sampleRate, from), -120.0) + 10.0; };
            EXPECT_LE (loudestHighBandDb (phones.left, sampleRate, from), allowed (reference.left));
            EXPECT_LE (loudestHighBandDb (phones.right, sampleRate, from), allowed (reference.right));
        }
    }
}

TEST (SmoothHeadModel, SettingsMeetTheHeadModelAtEveryRefreshPointAndBendSmoothlyBetween)
{
    // One Shuriken pass at 1/32, the fastest sweep past the head, rendered a sample at a time so
    // that the settings each sample uses can be read. It starts part-way, off the 16-sample grid,
    // as after a host jump, and must start from its own settings there.
    constexpr double fs = 48000.0, pi = sound::pi;
    PassEngine engine;
    engine.prepare (fs, 512);
    engine.currentAttack = shuriken;
    engine.attackCounter = 1;
    engine.startVoice (engine.voices[0], 1, 100000, 0.0625, heldAttack ({"", shuriken, 0.125, headphones}));
    auto& voice = engine.voices[0];
    const auto& path = voice.path;

    // The head model at pass sample d, written out from the path: Woodworth's delay of the far
    // ear, the spherical-head shadow's b0 and the distance low-pass's a2 for the left ear.
    struct Model
    {
        double delayLeft, delayRight, shadowB0, lowpassA2;
    };
    auto model = [&] (int64_t d)
    {
        const auto p = passPointAt (path, d);
        const double theta = std::asin (p.x / p.r);
        const double itd = (std::abs (theta) + std::sin (std::abs (theta))) * 0.0875 / 343.0 * fs;
        const double alpha = 1.05 + 0.95 * std::cos (1.2 * (pi / 2.0 + theta));
        const double cutoff =
            voice.lowpassMin + (voice.lowpassMax - voice.lowpassMin) * std::pow (p.proximity, 1.5);
        const double g = std::tan (pi * cutoff / fs), k = 1.0 / 0.70710678;
        return Model{theta > 0.0 ? itd : 0.0, theta < 0.0 ? itd : 0.0,
                     (alpha * 2.0 * fs + 7840.0) / (2.0 * fs + 7840.0), g / (1.0 + g * (g + k))};
    };

    const int64_t firstSample = 1007;
    std::vector<std::array<double, 2>> delays; // both ears' delays, from sample firstSample + 1 on
    double largestMiss = 0.0;
    for (int64_t d = firstSample; d < path.total - 1; ++d)
    {
        engine.renderVoice (voice, voice.passStart + d, 1);
        // The voice now holds the settings of sample d + 1.
        delays.push_back ({voice.left.itdSamples, voice.right.itdSamples});
        if ((d + 1) % 16 == 0)
        {
            const auto m = model (d + 1);
            largestMiss = std::max ({largestMiss, std::abs (voice.left.itdSamples - m.delayLeft),
                                     std::abs (voice.right.itdSamples - m.delayRight),
                                     std::abs (voice.left.shadowB0 - m.shadowB0),
                                     std::abs (voice.left.sourceLowpass.a2 / m.lowpassA2 - 1.0)});
        }
    }
    ASSERT_GT (delays.size(), 1000u);
    EXPECT_LT (largestMiss, 1e-9);

    // Started from its own settings, not the slot's last ones or none.
    const auto start = model (firstSample + 1);
    EXPECT_GT (start.delayRight, 10.0);
    EXPECT_NEAR (delays[0][0], start.delayLeft, 0.01);
    EXPECT_NEAR (delays[0][1], start.delayRight, 0.01);

    // The far ear's delay sweeps tens of samples within a few hundred; held in 16-sample steps it
    // leaps by more than a sample at once, and drawn as straight lines its rate jumps at each
    // refresh point by several hundredths near the closest point. Its change from one sample to
    // the next may itself change only gradually.
    double largestRate = 0.0, largestRateChange = 0.0;
    for (size_t i = 2; i < delays.size(); ++i)
        for (size_t ear = 0; ear < 2; ++ear)
        {
            const double rate = delays[i][ear] - delays[i - 1][ear];
            largestRate = std::max (largestRate, std::abs (rate));
            largestRateChange =
                std::max (largestRateChange, std::abs (rate - (delays[i - 1][ear] - delays[i - 2][ear])));
        }
    EXPECT_GT (largestRate, 0.02);
    EXPECT_LT (largestRateChange, 0.01);
}
