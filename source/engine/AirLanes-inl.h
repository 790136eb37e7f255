// The air generator's twelve bands side by side in vector lanes: AirGenerator::nextAirSample for
// a block of samples, operation for operation. Compiled for every vector width through
// EngineKernels.cpp.

#if defined(VELN_AIR_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef VELN_AIR_LANES_INL_H
#undef VELN_AIR_LANES_INL_H
#else
#define VELN_AIR_LANES_INL_H
#endif

#include <hwy/highway.h>

#include "AirGenerator.h"
#include "SvfLanes-inl.h"

#include <algorithm>
#include <array>
#include <cmath>

// Nothing for the library's emulated baseline target: the plain engine does that job.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
namespace air_lanes
{
namespace hn = hwy::HWY_NAMESPACE;

constexpr std::size_t bands = AirGenerator::numBands;

/** The three banks' fields, copied out of the generator into aligned arrays and back. */
struct Banks
{
    struct Bank
    {
        HWY_ALIGN std::array<double, bands> a1{}, a2{}, a3{}, k{}, ic1{}, ic2{}, band{}, low{};

        explicit Bank (const SvfBank<bands>& bank)
            : a1 (bank.a1)
            , a2 (bank.a2)
            , a3 (bank.a3)
            , k (bank.k)
            , ic1 (bank.ic1eq)
            , ic2 (bank.ic2eq)
            , band (bank.band)
            , low (bank.low)
        {
        }

        void writeBack (SvfBank<bands>& bank) const
        {
            bank.ic1eq = ic1;
            bank.ic2eq = ic2;
            bank.band = band;
            bank.low = low;
        }
    };

    explicit Banks (const AirGenerator& air)
        : analysis (air.analysis)
        , envelope (air.envelope)
        , noise (air.noiseBands)
        , gain (air.bandGain)
    {
    }

    Bank analysis, envelope, noise;
    HWY_ALIGN std::array<double, bands> gain{};
};

/** A register's worth of one bank's sections, as SvfBank::step runs them. */
template<class D>
struct SvfLanes
{
    using V = hn::Vec<D>;
    V a1, a2, a3, k, ic1, ic2, band, low;

    HWY_INLINE void load (const Banks::Bank& bank, std::size_t at)
    {
        const D d;
        a1 = hn::LoadU (d, &bank.a1[at]);
        a2 = hn::LoadU (d, &bank.a2[at]);
        a3 = hn::LoadU (d, &bank.a3[at]);
        k = hn::LoadU (d, &bank.k[at]);
        ic1 = hn::LoadU (d, &bank.ic1[at]);
        ic2 = hn::LoadU (d, &bank.ic2[at]);
        band = hn::LoadU (d, &bank.band[at]);
        low = hn::LoadU (d, &bank.low[at]);
    }

    HWY_INLINE void store (Banks::Bank& bank, std::size_t at) const
    {
        const D d;
        hn::StoreU (ic1, d, &bank.ic1[at]);
        hn::StoreU (ic2, d, &bank.ic2[at]);
        hn::StoreU (band, d, &bank.band[at]);
        hn::StoreU (low, d, &bank.low[at]);
    }

    HWY_INLINE void step (V u) { stepSvfLanes (ic1, ic2, band, low, a1, a2, a3, u); }

    HWY_INLINE V bandPass() const { return hn::Mul (k, band); }
};

/** Bands at .. at + lanes - 1 of all three banks, with their noise bands' gains. */
template<class D>
struct BandGroup
{
    SvfLanes<D> analysis, envelope, noise;
    hn::Vec<D> gain;
    std::size_t at = 0;

    HWY_INLINE void load (const Banks& banks, std::size_t first)
    {
        at = first;
        analysis.load (banks.analysis, at);
        envelope.load (banks.envelope, at);
        noise.load (banks.noise, at);
        gain = hn::LoadU (D(), &banks.gain[at]);
    }

    HWY_INLINE void store (Banks& banks) const
    {
        analysis.store (banks.analysis, at);
        envelope.store (banks.envelope, at);
        noise.store (banks.noise, at);
    }

    /** One sample: the bands' terms of the air's sum, written from terms[at] on. */
    HWY_INLINE void step (hn::Vec<D> input, hn::Vec<D> white, double* terms)
    {
        const D d;
        analysis.step (input);
        envelope.step (hn::Abs (analysis.bandPass()));
        noise.step (white);
        const auto level = laneMax (envelope.low, hn::Zero (d)); // std::max (low, 0.0)
        hn::StoreU (hn::Mul (hn::Mul (hn::Mul (noise.bandPass(), gain), hn::Set (d, 1.25)), level), d,
                    terms + at);
    }
};
} // namespace air_lanes

void airBlock (AirGenerator& air, const double* moving, float* line, int64_t mask, int64_t first,
               int n) noexcept
{
    using namespace air_lanes;
    using D = hn::ScalableTag<double>;
    constexpr std::size_t lanes = hn::MaxLanes (D());
    constexpr std::size_t fullGroups = bands / lanes, rest = bands % lanes;
    // What does not fill a whole register runs on a narrower one (on eight lanes: 8 + 4).
    using RestTag = hn::CappedTag<double, rest == 0 ? 1 : rest>;
    static_assert (rest == 0 || hn::MaxLanes (RestTag()) == rest);

    Banks banks (air);
    std::array<BandGroup<D>, fullGroups> groups;
    for (std::size_t g = 0; g < fullGroups; ++g)
        groups[g].load (banks, g * lanes);
    BandGroup<RestTag> last;
    if constexpr (rest != 0)
        last.load (banks, fullGroups * lanes);

    // The generator's scalar state in locals: kept in the object, each sample's stores into the
    // line might alias it, and every update would go through memory.
    uint32_t noiseState1 = air.noiseState1, noiseState2 = air.noiseState2;
    double powerState = air.powerState;
    const double powerCoef = air.powerCoef;

    // The bands' terms for a run of samples first, then their sums: summed in band order, each
    // sample's terms form a long chain of additions, which would hold up the filters.
    constexpr int run = 32;
    HWY_ALIGN double terms[run][bands];

    for (int runStart = 0; runStart < n; runStart += run)
    {
        const int count = std::min (run, n - runStart);

        for (int k = 0; k < count; ++k)
        {
            const double x = moving[runStart + k];
            const double white = AirGenerator::nextNoise (noiseState1);
            for (auto& group : groups)
                group.step (hn::Set (D(), x), hn::Set (D(), white), terms[k]);
            if constexpr (rest != 0)
                last.step (hn::Set (RestTag(), x), hn::Set (RestTag(), white), terms[k]);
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

    for (const auto& group : groups)
        group.store (banks);
    if constexpr (rest != 0)
        last.store (banks);
    banks.analysis.writeBack (air.analysis);
    banks.envelope.writeBack (air.envelope);
    banks.noise.writeBack (air.noiseBands);
}
} // namespace veln_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#endif
