// The engine's per-lane work for every vector width, from one source: the vector library
// compiles this file once per target and the engine picks one at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "EngineKernels.cpp"
// The 128-bit targets without SSE4 and the AVX-512 variant for integer work add nothing here.
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "AirGenerator.h"
#include "EngineKernels.h"

// The library also compiles its baseline target, which emulates vectors lane by lane: the plain
// engine does that job, so nothing is built for it.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
#include "VoiceLanes-inl.h"

#include <algorithm>
#include <array>

HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;

/** std::max and std::min lane by lane, with their answers for equal values and NaN: the first
    argument unless the comparison says otherwise. */
HWY_INLINE V stdMax (V a, V b)
{
    return hn::IfThenElse (hn::Lt (a, b), b, a);
}

/** One bank of state-variable sections, a register's worth of them, as SvfBank::step does. */
struct SvfLanes
{
    V a1, a2, a3, k, ic1, ic2, band, low;

    HWY_INLINE void step (V u)
    {
        const D d;
        const V two = hn::Set (d, 2.0);
        const V w = hn::Sub (u, ic2);
        band = hn::Add (hn::Mul (a1, ic1), hn::Mul (a2, w));
        low = hn::Add (hn::Add (ic2, hn::Mul (a2, ic1)), hn::Mul (a3, w));
        ic1 = hn::Sub (hn::Mul (two, band), ic1);
        ic2 = hn::Sub (hn::Mul (two, low), ic2);
    }

    HWY_INLINE V bandPass() const { return hn::Mul (k, band); }
};

constexpr std::size_t bands = AirGenerator::numBands;
constexpr std::size_t maxLanes = 8;
constexpr std::size_t paddedBands = (bands + maxLanes - 1) / maxLanes * maxLanes;

/** A bank's fields copied into lanes, padded with idle sections. */
template<std::size_t N>
struct PaddedBank
{
    HWY_ALIGN std::array<double, paddedBands> a1{}, a2{}, a3{}, k{}, ic1{}, ic2{}, band{}, low{};

    explicit PaddedBank (const SvfBank<N>& bank)
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            a1[i] = bank.a1[i];
            a2[i] = bank.a2[i];
            a3[i] = bank.a3[i];
            k[i] = bank.k[i];
            ic1[i] = bank.ic1eq[i];
            ic2[i] = bank.ic2eq[i];
            band[i] = bank.band[i];
            low[i] = bank.low[i];
        }
    }

    SvfLanes load (std::size_t at) const
    {
        const D d;
        return {hn::Load (d, &a1[at]),   hn::Load (d, &a2[at]),  hn::Load (d, &a3[at]),
                hn::Load (d, &k[at]),    hn::Load (d, &ic1[at]), hn::Load (d, &ic2[at]),
                hn::Load (d, &band[at]), hn::Load (d, &low[at])};
    }

    void store (const SvfLanes& lanes, std::size_t at)
    {
        const D d;
        hn::Store (lanes.ic1, d, &ic1[at]);
        hn::Store (lanes.ic2, d, &ic2[at]);
        hn::Store (lanes.band, d, &band[at]);
        hn::Store (lanes.low, d, &low[at]);
    }

    void writeBack (SvfBank<N>& bank) const
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            bank.ic1eq[i] = ic1[i];
            bank.ic2eq[i] = ic2[i];
            bank.band[i] = band[i];
            bank.low[i] = low[i];
        }
    }
};

void airBlock (AirGenerator& air, const double* moving, float* line, int64_t mask, int64_t first,
               int n) noexcept
{
    const D d;
    constexpr std::size_t lanes = hn::MaxLanes (D());
    constexpr std::size_t groups = (bands + lanes - 1) / lanes;
    static_assert (groups * lanes <= paddedBands);

    PaddedBank<bands> analysisBank (air.analysis), envelopeBank (air.envelope), noiseBank (air.noiseBands);
    HWY_ALIGN std::array<double, paddedBands> gain{};
    std::copy (air.bandGain.begin(), air.bandGain.end(), gain.begin());

    std::array<SvfLanes, groups> analysis, envelope, noise;
    for (std::size_t g = 0; g < groups; ++g)
    {
        analysis[g] = analysisBank.load (g * lanes);
        envelope[g] = envelopeBank.load (g * lanes);
        noise[g] = noiseBank.load (g * lanes);
    }

    const V scale = hn::Set (d, 1.25), zero = hn::Zero (d);

    // The generator's scalar state in locals: kept in the object, each sample's stores into the
    // line might alias it, and every update would go through memory.
    uint32_t noiseState1 = air.noiseState1, noiseState2 = air.noiseState2;
    double powerState = air.powerState;
    const double powerCoef = air.powerCoef;

    // The bands' terms for a run of samples first, then their sums: summed in band order, each
    // sample's terms form a long chain of additions, which would hold up the filters.
    constexpr int run = 32;
    HWY_ALIGN double terms[run][paddedBands];

    for (int runStart = 0; runStart < n; runStart += run)
    {
        const int count = std::min (run, n - runStart);

        for (int k = 0; k < count; ++k)
        {
            const V input = hn::Set (d, moving[runStart + k]);
            const V white = hn::Set (d, AirGenerator::nextNoise (noiseState1));

            for (std::size_t g = 0; g < groups; ++g)
            {
                analysis[g].step (input);
                envelope[g].step (hn::Abs (analysis[g].bandPass()));
                noise[g].step (white);
                const V term =
                    hn::Mul (hn::Mul (hn::Mul (noise[g].bandPass(), hn::Load (d, &gain[g * lanes])), scale),
                             stdMax (envelope[g].low, zero));
                hn::Store (term, d, &terms[k][g * lanes]);
            }
        }

        for (int k = 0; k < count; ++k)
        {
            double sum = 0.0;
            for (std::size_t b = 0; b < bands; ++b)
                sum += terms[k][b];

            const double x = moving[runStart + k];
            powerState += (x * x - powerState) * powerCoef;
            const double w2 = AirGenerator::nextNoise (noiseState2);
            line[(first + runStart + k) & mask] = (float)(0.3 * std::sqrt (powerState) * w2 + 0.7 * sum);
        }
    }

    air.noiseState1 = noiseState1;
    air.noiseState2 = noiseState2;
    air.powerState = powerState;

    for (std::size_t g = 0; g < groups; ++g)
    {
        analysisBank.store (analysis[g], g * lanes);
        envelopeBank.store (envelope[g], g * lanes);
        noiseBank.store (noise[g], g * lanes);
    }
    analysisBank.writeBack (air.analysis);
    envelopeBank.writeBack (air.envelope);
    noiseBank.writeBack (air.noiseBands);
}

void halfBandMidpoints (const double* window, const double* taps, int pairs, double* out, int count) noexcept
{
    const D d;
    const int lanes = (int)hn::Lanes (d);
    int m = 0;
    for (; m + lanes <= count; m += lanes)
    {
        V sum = hn::Zero (d);
        for (int i = 1; i <= pairs; ++i)
            sum = hn::Add (
                sum, hn::Mul (hn::Set (d, taps[i - 1]), hn::Add (hn::LoadU (d, window + m + pairs - i),
                                                                 hn::LoadU (d, window + m + pairs - 1 + i))));
        hn::StoreU (sum, d, out + m);
    }
    for (; m < count; ++m)
    {
        double sum = 0.0;
        for (int i = 1; i <= pairs; ++i)
            sum += taps[i - 1] * (window[m + pairs - i] + window[m + pairs - 1 + i]);
        out[m] = sum;
    }
}

const EngineKernels kernels{airBlock, halfBandMidpoints, traceVoiceLanes, renderVoiceLanes};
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
