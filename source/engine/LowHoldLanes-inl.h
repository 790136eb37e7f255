// The Low Hold crossover with the left and right channels side by side in two lanes: the split
// of PassEngine::crossover for a block, operation for operation. Compiled for every vector width
// through EngineKernels.cpp.

#if defined(VELN_LOW_HOLD_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef VELN_LOW_HOLD_LANES_INL_H
#undef VELN_LOW_HOLD_LANES_INL_H
#else
#define VELN_LOW_HOLD_LANES_INL_H
#endif

#include <hwy/highway.h>

#include "SvfLanes-inl.h"
#include "SvfSection.h"

#include <array>

// Nothing for the library's emulated baseline target: the plain engine does that job.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
namespace low_hold_lanes
{
namespace hn = hwy::HWY_NAMESPACE;
using D2 = hn::FixedTag<double, 2>;
using V2 = hn::Vec<D2>;

/** One stage of both channels: the left channel's section in lane 0, the right one's in lane 1. */
struct StageLanes
{
    V2 a1, a2, a3, k, ic1, ic2, band, low;

    HWY_INLINE void load (const SvfSection& left, const SvfSection& right)
    {
        const D2 d;
        auto pair = [d] (double l, double r)
        { return hn::InterleaveLower (d, hn::Set (d, l), hn::Set (d, r)); };
        a1 = pair (left.a1, right.a1);
        a2 = pair (left.a2, right.a2);
        a3 = pair (left.a3, right.a3);
        k = pair (left.k, right.k);
        ic1 = pair (left.ic1eq, right.ic1eq);
        ic2 = pair (left.ic2eq, right.ic2eq);
        band = pair (left.band, right.band);
        low = pair (left.low, right.low);
    }

    HWY_INLINE void store (SvfSection& left, SvfSection& right) const
    {
        const D2 d;
        HWY_ALIGN double lanes[2];
        auto unpair = [&] (V2 v, double& l, double& r)
        {
            hn::Store (v, d, lanes);
            l = lanes[0];
            r = lanes[1];
        };
        unpair (ic1, left.ic1eq, right.ic1eq);
        unpair (ic2, left.ic2eq, right.ic2eq);
        unpair (band, left.band, right.band);
        unpair (low, left.low, right.low);
    }

    HWY_INLINE void step (V2 u) { stepSvfLanes (ic1, ic2, band, low, a1, a2, a3, u); }
};
} // namespace low_hold_lanes

void splitLowHold (std::array<SvfSection, 4>& sections, const float* left, const float* right,
                   float* highLeft, float* highRight, double* movingMono, float* line, int64_t mask,
                   int64_t first, int n) noexcept
{
    using namespace low_hold_lanes;
    const D2 d;
    StageLanes stage1, stage2;
    stage1.load (sections[0], sections[2]);
    stage2.load (sections[1], sections[3]);
    const V2 two = hn::Set (d, 2.0);

    for (int i = 0; i < n; ++i)
    {
        const V2 x = hn::InterleaveLower (d, hn::Set (d, (double)left[i]), hn::Set (d, (double)right[i]));
        stage1.step (x);
        stage2.step (stage1.low);

        // Per channel: carried = x - 2 × stage 1's band-pass - stage 2's low-pass (the all-pass
        // the two parts sum to, less the low part), removed = x - stage 2's low-pass.
        HWY_ALIGN double parts[4];
        hn::Store (hn::Sub (hn::Sub (x, hn::Mul (two, hn::Mul (stage1.k, stage1.band))), stage2.low), d,
                   parts);
        hn::Store (hn::Sub (x, stage2.low), d, parts + 2);
        highLeft[i] = (float)parts[2];
        highRight[i] = (float)parts[3];

        const double m = (parts[0] + parts[1]) * 0.5;
        line[(first + i) & mask] = (float)m;
        movingMono[i] = m;
    }

    stage1.store (sections[0], sections[2]);
    stage2.store (sections[1], sections[3]);
}
} // namespace veln_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#endif
