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
#include "MixLanes-inl.h"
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

/** The midpoints out of `window` and the samples they fall between, woven: out[2m] is the
    sample window[m + pairs - 1], out[2m + 1] the midpoint after it. */
template<typename Out>
HWY_INLINE void weaveHalfBand (const double* window, const double* taps, int pairs, Out* out, int count)
{
    const D d;
    const hn::Rebind<Out, D> dOut;
    const int lanes = (int)hn::Lanes (d);
    int m = 0;
    for (; m + lanes <= count; m += lanes)
    {
        V sum = hn::Zero (d);
        for (int i = 1; i <= pairs; ++i)
            sum = hn::Add (
                sum, hn::Mul (hn::Set (d, taps[i - 1]), hn::Add (hn::LoadU (d, window + m + pairs - i),
                                                                 hn::LoadU (d, window + m + pairs - 1 + i))));
        const V sample = hn::LoadU (d, window + m + pairs - 1);
        if constexpr (std::is_same_v<Out, double>)
            hn::StoreInterleaved2 (sample, sum, d, out + 2 * m);
        else
            hn::StoreInterleaved2 (hn::DemoteTo (dOut, sample), hn::DemoteTo (dOut, sum), dOut, out + 2 * m);
    }
    for (; m < count; ++m)
    {
        double sum = 0.0;
        for (int i = 1; i <= pairs; ++i)
            sum += taps[i - 1] * (window[m + pairs - i] + window[m + pairs - 1 + i]);
        out[2 * m] = (Out)window[m + pairs - 1];
        out[2 * m + 1] = (Out)sum;
    }
}

void halfBandStage (const double* window, const double* taps, int pairs, double* out, int count) noexcept
{
    weaveHalfBand (window, taps, pairs, out, count);
}

void halfBandStageToFloat (const double* window, const double* taps, int pairs, float* out,
                           int count) noexcept
{
    weaveHalfBand (window, taps, pairs, out, count);
}

const EngineKernels kernels{airBlock,        halfBandStage,    halfBandStageToFloat,
                            traceVoiceLanes, renderVoiceLanes, mixChannel};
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
