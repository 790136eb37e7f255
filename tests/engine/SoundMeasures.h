#pragma once

// How an audio engineer measures a render: a high-passed peak for clicks, FFT bands for aliasing
// and buzz, the level of one tone. Written from the textbook definitions, independent of the
// engine's own filters, so that a test's threshold never comes from the code under test.

#include "Pi.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace sound
{
using maths::pi;

inline double toDb (double amplitude)
{
    return 20.0 * std::log10 (std::max (amplitude, 1e-30));
}

inline std::vector<float> sine (size_t n, double sampleRate, double hz, double amplitude, double phase = 0.0)
{
    std::vector<float> out (n);
    for (size_t i = 0; i < n; ++i)
        out[i] = (float)(amplitude * std::sin (2.0 * pi * hz * (double)i / sampleRate + phase));
    return out;
}

/** One biquad in direct form I from the bilinear transform of an analogue prototype. */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad highPass (double hz, double q, double sampleRate)
    {
        const double w = 2.0 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                (1.0 - alpha) / a0};
    }

    static Biquad lowPass (double hz, double q, double sampleRate)
    {
        const double w = 2.0 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
                (1.0 - alpha) / a0};
    }

    double step (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** An even-order Butterworth high-pass (or low-pass) as a cascade of biquads. */
inline std::vector<double> butterworth (const std::vector<float>& x, double sampleRate, double hz, int order,
                                        bool highPass)
{
    std::vector<Biquad> sections;
    for (int k = 1; k <= order / 2; ++k)
    {
        const double q = 1.0 / (2.0 * std::sin ((2.0 * k - 1.0) * pi / (2.0 * order)));
        sections.push_back (highPass ? Biquad::highPass (hz, q, sampleRate)
                                     : Biquad::lowPass (hz, q, sampleRate));
    }

    std::vector<double> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        double v = x[i];
        for (auto& s : sections)
            v = s.step (v);
        y[i] = v;
    }
    return y;
}

/** The click meter: the largest absolute sample, in dBFS, of the signal after an 8th-order
    Butterworth high-pass at `hz`, over samples [from, to). A hard step of a -12 dBFS sine reads
    about -23 dBFS at 9 kHz and 48 kHz; a 10 ms linear fade about -79. */
inline double highPassedPeakDb (const std::vector<float>& x, double sampleRate, size_t from = 0,
                                size_t to = (size_t)-1, double hz = 9000.0)
{
    const auto y = butterworth (x, sampleRate, hz, 8, true);
    to = std::min (to, y.size());
    double peak = 0.0;
    for (size_t i = from; i < to; ++i)
        peak = std::max (peak, std::abs (y[i]));
    return toDb (peak);
}

/** In-place radix-2 FFT; the size must be a power of two. */
inline void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * pi / (double)len;
        for (size_t i = 0; i < n; i += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> w (std::cos (angle * (double)k), std::sin (angle * (double)k));
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

/** Welch power spectrum of samples [from, to): Blackman-Harris windows of `size` samples with 75 %
    overlap, averaged; bin k is k × sampleRate / size Hz. The window's sidelobes lie below -92 dB,
    so a band next to a strong tone can be read down to about -90 dBc. */
inline std::vector<double> powerSpectrum (const std::vector<float>& x, size_t size = 4096, size_t from = 0,
                                          size_t to = (size_t)-1)
{
    to = std::min (to, x.size());
    std::vector<double> window (size), power (size / 2 + 1, 0.0);
    for (size_t i = 0; i < size; ++i)
    {
        const double t = 2.0 * pi * (double)i / (double)size;
        window[i] =
            0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
    }

    int segments = 0;
    std::vector<std::complex<double>> buffer (size);
    for (size_t start = from; start + size <= to; start += size / 4, ++segments)
    {
        for (size_t i = 0; i < size; ++i)
            buffer[i] = x[start + i] * window[i];
        fft (buffer);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm (buffer[k]);
    }
    for (auto& p : power)
        p /= std::max (segments, 1);
    return power;
}

/** Sum of the spectrum's bins from loHz up to (not including) hiHz. */
inline double bandPower (const std::vector<double>& power, double sampleRate, double loHz, double hiHz)
{
    const double binHz = sampleRate / (2.0 * (double)(power.size() - 1));
    double sum = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
        if ((double)k * binHz >= loHz && (double)k * binHz < hiHz)
            sum += power[k];
    return sum;
}

/** 10·log10 of a power ratio. */
inline double powerRatioDb (double power, double reference)
{
    return 10.0 * std::log10 (std::max (power, 1e-300) / std::max (reference, 1e-300));
}
/** How a clean 10 ms crossfade reads on the click meter, the floor below which no render needs to
    go: a 1 kHz sine of `amplitude` faded in along a straight line of 10 ms, at the worst of 48
    phases, read over `window` samples from the start of the ramp (the ramp's corners read from
    about -100 to -80 dBFS at 48 kHz, depending on where in the cycle they fall). */
inline double linearFadeInPeakDb (double sampleRate, double amplitude, size_t window)
{
    const double ramp = 0.01 * sampleRate;
    const size_t start = 512;
    double worst = -300.0;
    for (int phase = 0; phase < 48; ++phase)
    {
        auto faded = sine (start + window + 576, sampleRate, 1000.0, amplitude, 2.0 * pi * phase / 48.0);
        for (size_t i = 0; i < faded.size(); ++i)
            faded[i] *= (float)std::clamp (((double)i - (double)start) / ramp, 0.0, 1.0);
        worst = std::max (worst, highPassedPeakDb (faded, sampleRate, start, start + window));
    }
    return worst;
}
} // namespace sound
