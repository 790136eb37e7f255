// The engine's per-lane work for every vector width, from one source: the vector library
// compiles this file once per target and the engine picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "EngineKernels.cpp"
// The 128-bit targets without SSE4 and the AVX-512 variant for integer work add nothing here.
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "AirLanes-inl.h"
#include "EngineKernels.h"
#include "LowHoldLanes-inl.h"
#include "MixLanes-inl.h"
#include "OversampledDelayLine.h"
#include "VoiceLanes-inl.h"

#include <type_traits>
#include <utility>

// The library also compiles its baseline target, which emulates vectors lane by lane: the plain
// engine does that job, so nothing is built for it.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;

/** window[s], window[s + 1] ... a register's worth for each offset s, as unaligned loads. */
struct LoadedWindow
{
    const double* window;

    template<int s>
    HWY_INLINE V at() const
    {
        return hn::LoadU (D(), window + s);
    }
};

#if HWY_TARGET == HWY_AVX3
/** The same from three registers that hold window[0] to window[23], shifting lanes between two of
    them (valignq). A 512-bit load from an address that is not a multiple of 64 bytes spans two
    cache lines; a stage needs twelve loads per register of midpoints, and their lines, not the
    arithmetic, bounded it (per register of midpoints: 19 cycles with loads, 12 with shifts). The
    library has no lane shift across a whole 512-bit register, hence the intrinsic. */
struct RegisterWindow
{
    V lo, mid, hi;

    template<int s>
    HWY_INLINE V at() const
    {
        static_assert (0 <= s && s < 16);
        if constexpr (s < 8)
            return shift<s> (lo, mid);
        else
            return shift<s - 8> (mid, hi);
    }

    template<int s>
    static HWY_INLINE V shift (V first, V second)
    {
        if constexpr (s == 0)
            return first;
        else
            return V{_mm512_castsi512_pd (
                _mm512_alignr_epi64 (_mm512_castpd_si512 (second.raw), _mm512_castpd_si512 (first.raw), s))};
    }
};
#endif

/** One register of midpoints from the window's registers at offsets 0 .. 2 × pairs - 1, with the
    taps already in registers: tap i on the pair at pairs - 1 - i and pairs + i, in that order. */
template<int pairs, class Window, int... i>
HWY_INLINE V midpointsFrom (const Window& window, const V (&taps)[pairs], std::integer_sequence<int, i...>)
{
    V sum = hn::Zero (D());
    ((sum = hn::Add (sum, hn::Mul (taps[i], hn::Add (window.template at<pairs - 1 - i>(),
                                                     window.template at<pairs + i>())))),
     ...);
    return sum;
}

template<int pairs, class Window>
HWY_INLINE V midpointsFrom (const Window& window, const V (&taps)[pairs])
{
    return midpointsFrom<pairs> (window, taps, std::make_integer_sequence<int, pairs>());
}

template<typename Out>
HWY_INLINE void storeWoven (V sample, V midpoint, Out* to)
{
    const D d;
    if constexpr (std::is_same_v<Out, double>)
    {
        hn::StoreInterleaved2 (sample, midpoint, d, to);
    }
    else
    {
        const hn::Rebind<Out, D> dOut;
        hn::StoreInterleaved2 (hn::DemoteTo (dOut, sample), hn::DemoteTo (dOut, midpoint), dOut, to);
    }
}

/** The midpoints out of `window` and the samples they fall between, woven: out[2m] is the
    sample window[m + pairs - 1], out[2m + 1] the midpoint after it. The number of pairs is fixed
    at compile time, so that the taps stay in registers; two registers of midpoints at a time,
    whose chains of additions overlap. */
template<int pairs, typename Out>
HWY_INLINE void weaveHalfBand (const double* window, const double* tapValues, Out* out, int count)
{
    const D d;
    const int lanes = (int)hn::Lanes (d);
    V taps[pairs];
    for (int i = 0; i < pairs; ++i)
        taps[i] = hn::Set (d, tapValues[i]);

    int m = 0;
#if HWY_TARGET == HWY_AVX3
    // Two registers of midpoints need window[m] to window[m + 2 × pairs + 14]; the last of the
    // four registers is loaded only that far, so that nothing is read past the window.
    static_assert (hn::MaxLanes (D()) == 8 && 8 < 2 * pairs - 1 && 2 * pairs - 1 <= 16);
    const auto rest = hn::FirstN (d, 2 * pairs - 1 - 8);
    for (; m + 2 * lanes <= count; m += 2 * lanes)
    {
        const double* from = window + m;
        const V r0 = hn::LoadU (d, from), r1 = hn::LoadU (d, from + 8), r2 = hn::LoadU (d, from + 16);
        const RegisterWindow first{r0, r1, r2}, second{r1, r2, hn::MaskedLoad (rest, d, from + 24)};
        storeWoven (first.at<pairs - 1>(), midpointsFrom (first, taps), out + 2 * m);
        storeWoven (second.at<pairs - 1>(), midpointsFrom (second, taps), out + 2 * (m + lanes));
    }
#else
    for (; m + 2 * lanes <= count; m += 2 * lanes)
    {
        const LoadedWindow first{window + m}, second{window + m + lanes};
        storeWoven (first.at<pairs - 1>(), midpointsFrom (first, taps), out + 2 * m);
        storeWoven (second.at<pairs - 1>(), midpointsFrom (second, taps), out + 2 * (m + lanes));
    }
#endif
    for (; m + lanes <= count; m += lanes)
    {
        const LoadedWindow here{window + m};
        storeWoven (here.at<pairs - 1>(), midpointsFrom (here, taps), out + 2 * m);
    }
    for (; m < count; ++m)
    {
        double sum = 0.0;
        for (int i = 1; i <= pairs; ++i)
            sum += tapValues[i - 1] * (window[m + pairs - i] + window[m + pairs - 1 + i]);
        out[2 * m] = (Out)window[m + pairs - 1];
        out[2 * m + 1] = (Out)sum;
    }
}

void halfBandStage (const double* window, const double* taps, double* out, int count) noexcept
{
    weaveHalfBand<OversampledDelayLine::firstPairs> (window, taps, out, count);
}

void halfBandStageToFloat (const double* window, const double* taps, float* out, int count) noexcept
{
    weaveHalfBand<OversampledDelayLine::secondPairs> (window, taps, out, count);
}

const EngineKernels kernels{airBlock,         halfBandStage, halfBandStageToFloat, traceVoiceLanes,
                            renderVoiceLanes, mixChannel,    splitLowHold};
} // namespace veln_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#if HWY_ONCE
const EngineKernels* vectorKernelsFor (VectorWidth width) noexcept
{
    switch (width)
    {
#if HWY_TARGETS & HWY_SSE4
        case VectorWidth::sse4:
            return &veln_kernels::N_SSE4::kernels;
#endif
#if HWY_TARGETS & HWY_AVX2
        case VectorWidth::avx2:
            return &veln_kernels::N_AVX2::kernels;
#endif
#if HWY_TARGETS & HWY_AVX3
        case VectorWidth::avx512:
            return &veln_kernels::N_AVX3::kernels;
#endif
#if HWY_TARGETS & HWY_NEON
        case VectorWidth::neon:
            return &veln_kernels::N_NEON::kernels;
#endif
        default:
            return nullptr;
    }
}
#endif
