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

// The library also compiles its baseline target, which emulates vectors lane by lane: the plain
// engine does that job, so nothing is built for it.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128

HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;

/** One register of midpoints from `window + m`, with the taps already in registers. */
template<int pairs>
HWY_INLINE V midpointsAt (const double* window, const V (&taps)[pairs], int m)
{
    const D d;
    V sum = hn::Zero (d);
    for (int i = 1; i <= pairs; ++i)
        sum = hn::Add (sum, hn::Mul (taps[i - 1], hn::Add (hn::LoadU (d, window + m + pairs - i),
                                                           hn::LoadU (d, window + m + pairs - 1 + i))));
    return sum;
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
    for (; m + 2 * lanes <= count; m += 2 * lanes)
    {
        const V first = midpointsAt (window, taps, m), second = midpointsAt (window, taps, m + lanes);
        storeWoven (hn::LoadU (d, window + m + pairs - 1), first, out + 2 * m);
        storeWoven (hn::LoadU (d, window + m + lanes + pairs - 1), second, out + 2 * (m + lanes));
    }
    for (; m + lanes <= count; m += lanes)
        storeWoven (hn::LoadU (d, window + m + pairs - 1), midpointsAt (window, taps, m), out + 2 * m);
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
