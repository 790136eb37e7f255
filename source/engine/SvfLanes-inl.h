// A register's worth of state-variable filter sections stepped at once, with the formulas of
// SvfSection and SvfBank, operation for operation, and std::max and std::min lane by lane.
// Shared by the air's bands and the voices' filters; compiled for every vector width through
// EngineKernels.cpp.

#if defined(VELN_SVF_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef VELN_SVF_LANES_INL_H
#undef VELN_SVF_LANES_INL_H
#else
#define VELN_SVF_LANES_INL_H
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
/** One step of each lane's section with input u: band and low are its outputs, ic1 and ic2
    its state. */
template<class V>
HWY_INLINE void stepSvfLanes (V& ic1, V& ic2, V& band, V& low, V a1, V a2, V a3, V u)
{
    namespace hn = hwy::HWY_NAMESPACE;
    const hn::DFromV<V> d;
    const V two = hn::Set (d, 2.0);
    const V w = hn::Sub (u, ic2);
    band = hn::Add (hn::Mul (a1, ic1), hn::Mul (a2, w));
    low = hn::Add (hn::Add (ic2, hn::Mul (a2, ic1)), hn::Mul (a3, w));
    ic1 = hn::Sub (hn::Mul (two, band), ic1);
    ic2 = hn::Sub (hn::Mul (two, low), ic2);
}

/** std::max and std::min lane by lane, with their answers for equal values, -0 and NaN: the
    first argument unless the comparison says otherwise. */
template<class V>
HWY_INLINE V laneMax (V a, V b)
{
    return hwy::HWY_NAMESPACE::IfThenElse (hwy::HWY_NAMESPACE::Lt (a, b), b, a);
}

template<class V>
HWY_INLINE V laneMin (V a, V b)
{
    return hwy::HWY_NAMESPACE::IfThenElse (hwy::HWY_NAMESPACE::Lt (b, a), b, a);
}
} // namespace veln_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
