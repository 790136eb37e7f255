#include "EngineTestSupport.h"
#include "SoundMeasures.h"

#include <gtest/gtest.h>

#include <complex>

// A pass reads its delay line faster than it was written while it approaches, and slower while it
// leaves. Read that way, a line must not fold its content down: whatever lies above the input's
// Nyquist frequency once it has been sped up, and the interpolator's images of everything, land
// in the audible band unless the read is band-limited.

namespace
{
constexpr double sampleRate = 48000.0;

/** Passes long enough to look at: Shuriken on every beat (0.3 s passes at 120 bpm), the product's
    Colour and Sharpness, Speakers, no air, Layer, Low Hold off. */
EngineSettings longPasses (double doppler)
{
    EngineSettings s = sixteenths (AttackType::shuriken);
    s.rateBeats = 1.0;
    s.length = 1.0;
    s.colour = 0.25;
    s.sharpness = 0.4;
    s.air = 0.0;
    s.output = OutputMode::speakers;
    s.doppler = doppler;
    return s;
}

/** What the passes add (the voices' sum, before the mixer), while a held attack runs from the
    first sample; left channel. */
std::vector<float> passesOf (const std::vector<float>& input, double doppler)
{
    EngineDriver driver (sampleRate, 512);
    driver.settings = longPasses (doppler);

    std::vector<float> wet;
    driver.afterBlock = [&] (int64_t, int n)
    { wet.insert (wet.end(), driver.engine.wetLeft.begin(), driver.engine.wetLeft.begin() + n); };

    auto left = input, right = input;
    driver.run (left, right, {{0, true}});
    return wet;
}

/** Noise with nothing below 11 kHz: white noise through a 16th-order Butterworth high-pass. */
std::vector<float> highNoise (size_t length)
{
    const auto white = testNoise (length, 29u, 0.5f);
    const auto once = sound::butterworth (white, sampleRate, 11000.0, 8, true);
    const auto twice =
        sound::butterworth (std::vector<float> (once.begin(), once.end()), sampleRate, 11000.0, 8, true);
    return std::vector<float> (twice.begin(), twice.end());
}

/** Energy below 4 kHz over the whole band, in dB, from `from` on. */
double lowShareDb (const std::vector<float>& x, size_t from)
{
    const auto power = sound::powerSpectrum (x, 4096, from);
    return sound::powerRatioDb (sound::bandPower (power, sampleRate, 0.0, 4000.0),
                                sound::bandPower (power, sampleRate, 0.0, sampleRate));
}

struct AliasReading
{
    double worstDbc = -300.0; // the strongest alias found, against the tone
    int measured = 0;         // alias bands looked at
};

/** The aliases of a sine of `toneHz` that a read at a changing speed ρ makes. An interpolator's
    images of the tone lie at m × fs ± toneHz; read at speed ρ they come out at ρ (m × fs ±
    toneHz), folded into 0 .. fs/2, while the tone itself comes out at ρ × toneHz. Frame by frame
    (1024 samples, Blackman-Harris, hop 256) the tone's peak gives ρ, and the power in a band
    around each image (m = 1, 2) is read against the tone's. The bands are as wide as the window's
    main lobe plus the distance the frequency moves within the frame. Frames where the pass is
    quiet (50 dB under its loudest) or its level changes by more than 12 dB over four hops (the
    start and end of a pass, whose spectra spread) are left out, and so are images that fall on
    the tone. */
AliasReading worstAlias (const std::vector<float>& x, double toneHz)
{
    constexpr size_t size = 1024, hop = 256;
    constexpr double binHz = sampleRate / (double)size;

    std::vector<double> window (size);
    for (size_t i = 0; i < size; ++i)
    {
        const double t = 2.0 * sound::pi * (double)i / (double)size;
        window[i] =
            0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
    }

    std::vector<std::vector<double>> spectra;
    std::vector<double> peakHz, tonePower;
    std::vector<std::complex<double>> buffer (size);
    for (size_t start = 0; start + size <= x.size(); start += hop)
    {
        for (size_t i = 0; i < size; ++i)
            buffer[i] = x[start + i] * window[i];
        sound::fft (buffer);
        std::vector<double> power (size / 2 + 1);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] = std::norm (buffer[k]);

        size_t peak = 1;
        for (size_t k = 1; k + 1 < power.size(); ++k)
            if (power[k] > power[peak])
                peak = k;
        const double a = std::log (power[peak - 1] + 1e-300), b = std::log (power[peak] + 1e-300),
                     c = std::log (power[peak + 1] + 1e-300);
        const double offset = a - 2.0 * b + c != 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;

        double tone = 0.0;
        for (size_t k = peak - std::min<size_t> (peak, 4); k <= std::min (peak + 4, power.size() - 1); ++k)
            tone += power[k];

        spectra.push_back (std::move (power));
        peakHz.push_back (((double)peak + offset) * binHz);
        tonePower.push_back (tone);
    }

    const double loudest = *std::max_element (tonePower.begin(), tonePower.end());
    auto bandSum = [&] (const std::vector<double>& power, double lo, double hi)
    {
        double sum = 0.0;
        for (size_t k = 0; k < power.size(); ++k)
            if ((double)k * binHz >= lo && (double)k * binHz <= hi)
                sum += power[k];
        return sum;
    };

    AliasReading reading;
    for (size_t i = 2; i + 2 < spectra.size(); ++i)
    {
        if (*std::min_element (tonePower.begin() + (long)i - 2, tonePower.begin() + (long)i + 3) <
            loudest * 1e-4)
            continue;
        if (std::abs (sound::powerRatioDb (tonePower[i + 2], tonePower[i - 2])) > 12.0)
            continue;

        const double rho = peakHz[i] / toneHz;
        const double rhoChange = std::abs (peakHz[i + 1] - peakHz[i - 1]) / (2.0 * hop) * size / toneHz;
        const double toneWidth = 4.0 * binHz + rhoChange * toneHz;
        const double tone = bandSum (spectra[i], peakHz[i] - toneWidth, peakHz[i] + toneWidth);

        // An image that falls on the tone itself cannot be told from it.
        const std::pair<double, double> excluded[] = {
            {peakHz[i] - toneWidth, peakHz[i] + toneWidth},
            {sampleRate - peakHz[i] - toneWidth, sampleRate - peakHz[i] + toneWidth}};

        for (int m = 1; m <= 2; ++m)
            for (double image : {m * sampleRate - toneHz, m * sampleRate + toneHz})
            {
                const double out = rho * image;
                const double alias = std::abs (out - sampleRate * std::round (out / sampleRate));
                const double width = 4.0 * binHz + rhoChange * image;
                const double lo = alias - width, hi = alias + width;

                bool clear = true;
                for (const auto& band : excluded)
                    clear = clear && (hi <= band.first || lo >= band.second);
                if (!clear)
                    continue;

                ++reading.measured;
                reading.worstDbc =
                    std::max (reading.worstDbc, sound::powerRatioDb (bandSum (spectra[i], lo, hi), tone));
            }
    }
    return reading;
}
} // namespace

TEST (DopplerAliasing, NoiseAboveElevenKilohertzPutsNothingBelowFour)
{
    const size_t length = 3 * (size_t)sampleRate, settled = (size_t)sampleRate / 2;
    const auto noise = highNoise (length);
    ASSERT_LT (lowShareDb (noise, settled), -100.0);

    for (const double doppler : {0.0, 2.5, 6.0})
    {
        const auto passes = passesOf (noise, doppler);
        ASSERT_GT (sound::highPassedPeakDb (passes, sampleRate, settled), -40.0) << doppler; // passes sound
        EXPECT_LE (lowShareDb (passes, settled), -60.0) << "Doppler " << doppler;
    }
}

TEST (DopplerAliasing, ASixKilohertzSineKeepsItsAliasesSeventyDecibelsDown)
{
    const size_t length = 3 * (size_t)sampleRate, settled = (size_t)sampleRate / 2;
    const auto sine = sound::sine (length, sampleRate, 6000.0, 0.25);

    for (const double doppler : {0.0, 2.5, 6.0})
    {
        const auto passes = passesOf (sine, doppler);
        const auto reading =
            worstAlias (std::vector<float> (passes.begin() + (long)settled, passes.end()), 6000.0);
        EXPECT_LE (reading.worstDbc, -70.0) << "Doppler " << doppler;

        // With Doppler the speed changes and the images move off the tone, where they are read;
        // without it the line is read at the sample rate and every image falls on the tone.
        if (doppler > 0.0)
            EXPECT_GT (reading.measured, 100) << "Doppler " << doppler;
    }
}

TEST (DopplerAliasing, TheTopOfTheBandPassesAsTheInputDoesAtDopplerZero)
{
    // 1 kHz and 15 kHz together, read through one pass at its closest point, where the pass's
    // low-pass (a second-order Butterworth, Colour 0: 18 kHz) is at its brightest. Relative to
    // 1 kHz, 15 kHz comes out as that low-pass lets it through, within 1 dB.
    const size_t length = 2 * (size_t)sampleRate;
    auto input = sound::sine (length, sampleRate, 1000.0, 0.125);
    const auto high = sound::sine (length, sampleRate, 15000.0, 0.125);
    for (size_t i = 0; i < length; ++i)
        input[i] += high[i];

    EngineDriver driver (sampleRate, 512);
    driver.settings = longPasses (0.0);
    driver.settings.colour = 0.0;
    std::vector<float> wet;
    driver.afterBlock = [&] (int64_t, int n)
    { wet.insert (wet.end(), driver.engine.wetLeft.begin(), driver.engine.wetLeft.begin() + n); };
    auto left = input, right = input;
    driver.run (left, right, {{0, true}});
    ASSERT_GE (driver.passes.size(), 2u);

    // 1024 samples around the second pass's closest point: the low-pass stays within 0.3 kHz of
    // its top there.
    const auto closest = (size_t)driver.passes[1].gridSample;
    const auto power = sound::powerSpectrum (wet, 1024, closest - 512, closest + 512);
    const double low = sound::bandPower (power, sampleRate, 800.0, 1200.0);
    const double top = sound::bandPower (power, sampleRate, 14800.0, 15200.0);

    auto butterworthDb = [] (double hz, double cutoff)
    {
        const double ratio =
            std::tan (sound::pi * hz / sampleRate) / std::tan (sound::pi * cutoff / sampleRate);
        return -10.0 * std::log10 (1.0 + std::pow (ratio, 4.0));
    };
    const double expected = butterworthDb (15000.0, 18000.0) - butterworthDb (1000.0, 18000.0);
    EXPECT_NEAR (sound::powerRatioDb (top, low), expected, 1.0);
}
