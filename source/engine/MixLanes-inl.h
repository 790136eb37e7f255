// One channel of the mixer on vector lanes, a sample per lane: mixedSample (MixedSample.h),
// operation for operation. Compiled for every vector width through EngineKernels.cpp.

#if defined(VELN_MIX_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef VELN_MIX_LANES_INL_H
#undef VELN_MIX_LANES_INL_H
#else
#define VELN_MIX_LANES_INL_H
#endif

#include <hwy/highway.h>

#include "MixedSample.h"

// Nothing for the library's emulated baseline target: the plain engine does that job.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
void mixChannel (float* io, const float* wet, const float* moving, const double* removal,
                 const double* limiter, const double* amount, int n) noexcept
{
    namespace hn = hwy::HWY_NAMESPACE;
    const hn::ScalableTag<double> d;
    const hn::Rebind<float, decltype (d)> df;
    using V = hn::Vec<decltype (d)>;
    const int lanes = (int)hn::Lanes (d);
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0), threshold = hn::Set (d, limiterThreshold);

    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        const V dry = hn::PromoteTo (d, hn::LoadU (df, io + i)),
                wetSum = hn::PromoteTo (d, hn::LoadU (df, wet + i));
        const V moved = hn::PromoteTo (d, hn::LoadU (df, moving + i));
        const V cut = hn::LoadU (d, removal + i), limit = hn::LoadU (d, limiter + i);
        const V share = hn::LoadU (d, amount + i);

        const V e = hn::Add (hn::Sub (dry, hn::Mul (moved, cut)), wetSum);

        // The bend of the peaks needs the library's tanh, lane by lane, and is rare: mostly
        // every lane lies within the threshold, where the limiter gives the sample back.
        V limited = e;
        if (const auto over = hn::Not (hn::Le (hn::Abs (e), threshold)); !hn::AllFalse (d, over))
        {
            HWY_ALIGN double bent[hn::MaxLanes (d)];
            hn::Store (e, d, bent);
            for (int lane = 0; lane < lanes; ++lane)
                bent[lane] = softLimit (bent[lane]);
            limited = hn::Load (d, bent);
        }
        const V limitedE =
            hn::IfThenElse (hn::Gt (limit, zero), hn::Add (e, hn::Mul (hn::Sub (limited, e), limit)), e);

        // The choices in double: dry and effect hold float values exactly, so only the blend is
        // rounded when the result goes back to float.
        const V effect = hn::PromoteTo (d, hn::DemoteTo (df, limitedE));
        const V blended = hn::Add (dry, hn::Mul (hn::Sub (effect, dry), share));
        const auto untouched =
            hn::And (hn::And (hn::Eq (cut, zero), hn::Eq (wetSum, zero)), hn::Eq (limit, zero));
        const auto full = hn::Ge (share, one);
        const auto useDry = hn::Or (untouched, hn::And (hn::Not (full), hn::Le (share, zero)));
        const auto out =
            hn::DemoteTo (df, hn::IfThenElse (useDry, dry, hn::IfThenElse (full, effect, blended)));
        hn::StoreU (out, df, io + i);
    }

    for (; i < n; ++i)
        io[i] = mixedSample (io[i], wet[i], moving[i], removal[i], limiter[i], amount[i]);
}
} // namespace veln_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#endif
