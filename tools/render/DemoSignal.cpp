/*
 * Synthesises a stereo drum loop over a chord by adding each sound into one shared buffer. The
 * chord covers the whole length, then a loop over quarter notes places kicks, snares and two hats
 * per beat. Snare and hats draw from one seeded generator, so the order and number of draws are
 * part of the result: adding or moving a noisy sound changes those after it.
 */
#include "DemoSignal.h"
#include "Pi.h"

#include <cmath>

namespace
{
constexpr double twoPi = 2.0 * maths::pi;

void addKick (juce::AudioBuffer<float>& out, int start, double fs)
{
    // The phase is summed sample by sample because the pitch falls from 120 Hz towards 45 Hz,
    // about 48.7 Hz after 0.1 s. Taking the sine of frequency times time would bend the pitch
    // wrongly.
    double phase = 0.0;
    const int length = (int)(0.35 * fs);
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / fs;
        const double freq = 45.0 + 75.0 * std::exp (-t * 30.0);
        phase += twoPi * freq / fs;
        const auto v = (float)(0.9 * std::sin (phase) * std::exp (-t * 9.0));
        out.addSample (0, start + i, v);
        out.addSample (1, start + i, v);
    }
}

void addSnare (juce::AudioBuffer<float>& out, int start, double fs, juce::Random& random)
{
    const int length = (int)(0.2 * fs);
    // The second condition cuts a hit off at the end of the buffer, so callers may start one near
    // the end or even past it.
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double t = i / fs;
        const double tone = 0.3 * std::sin (twoPi * 185.0 * t) * std::exp (-t * 25.0);
        const double noise = 0.45 * (random.nextDouble() * 2.0 - 1.0) * std::exp (-t * 18.0);
        out.addSample (0, start + i, (float)(tone + noise));
        out.addSample (1, start + i, (float)(tone + noise * 0.9));
    }
}

void addHat (juce::AudioBuffer<float>& out, int start, double fs, juce::Random& random, float level)
{
    const int length = (int)(0.05 * fs);
    double previous = 0.0;
    for (int i = 0; i < length && start + i < out.getNumSamples(); ++i)
    {
        const double white = random.nextDouble() * 2.0 - 1.0;
        const double high = white - previous; // a crude high-pass keeps it thin
        previous = white;
        const double v = level * high * std::exp (-(i / fs) * 60.0);
        out.addSample (0, start + i, (float)(v * 0.8));
        out.addSample (1, start + i, (float)v);
    }
}

void addChord (juce::AudioBuffer<float>& out, double fs)
{
    // C minor with a ninth, two slightly detuned voices per note, one per side.
    const double notes[] = {130.81, 155.56, 196.00, 293.66};
    const int n = out.getNumSamples();
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        // Fades in over half a second and out over the last 50 ms, so the sustained chord does not
        // end in a click.
        const double swell = std::min (1.0, t * 2.0) * std::min (1.0, (n - i) / (0.05 * fs));
        double left = 0.0, right = 0.0;
        for (double f : notes)
        {
            // A few harmonics of a soft saw.
            for (int h = 1; h <= 6; ++h)
            {
                // The divisor weakens the higher harmonics: 1.7 for the first, 31.2 for the sixth.
                left += std::sin (twoPi * f * 0.998 * h * t) / (h * h * 0.7 + h);
                right += std::sin (twoPi * f * 1.002 * h * t) / (h * h * 0.7 + h);
            }
        }
        out.addSample (0, i, (float)(0.06 * swell * left));
        out.addSample (1, i, (float)(0.06 * swell * right));
    }
}
} // namespace

double demoQuarterNotes (int bars, int numerator, int denominator)
{
    // The cast comes first so the division keeps fractions: one bar of 7/8 gives 3.5, four bars of
    // 6/8 give 12.
    return (double)bars * numerator * 4.0 / denominator;
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double bpm, double quarterNotes)
{
    const double samplesPerBeat = sampleRate * 60.0 / bpm;
    const int beats = (int)std::ceil (quarterNotes);
    juce::AudioBuffer<float> out (2, (int)std::ceil (samplesPerBeat * quarterNotes));
    out.clear();

    juce::Random random (20261215);
    addChord (out, sampleRate);
    for (int beat = 0; beat < beats; ++beat)
    {
        // Computed from the beat number rather than added up, so rounding errors do not
        // accumulate.
        const int at = (int)std::llround (beat * samplesPerBeat);
        // Kicks fall on beats 0, 2, 4, 6 and 7 of each eight, so beat 7 has a kick and a snare
        // together.
        if (beat % 2 == 0 || beat % 8 == 7)
            addKick (out, at, sampleRate);
        if (beat % 2 == 1)
            addSnare (out, at, sampleRate, random);
        addHat (out, at, sampleRate, random, 0.35f);
        addHat (out, at + (int)std::llround (samplesPerBeat / 2), sampleRate, random, 0.2f);
    }
    return out;
}
