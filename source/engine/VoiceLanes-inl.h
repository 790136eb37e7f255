// All sounding voices at once, a voice per vector lane: the per-sample work of each voice as
// VoiceRendering.cpp does it one voice at a time, operation for operation. Compiled for every
// vector width through EngineKernels.cpp.

#if defined(VELN_VOICE_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef VELN_VOICE_LANES_INL_H
#undef VELN_VOICE_LANES_INL_H
#else
#define VELN_VOICE_LANES_INL_H
#endif

#include <hwy/highway.h>

#include <cstring>

#include "OversampledDelayLine.h"
#include "PassGeometry.h"
#include "SvfLanes-inl.h"
#include "VoiceLanes.h"

// Nothing for the library's emulated baseline target: the plain engine does that job.
#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
HWY_BEFORE_NAMESPACE();
namespace veln_kernels::HWY_NAMESPACE
{
namespace voice_lanes
{
namespace hn = hwy::HWY_NAMESPACE;
using F = VoiceLanes::EarField;

/** Stores the lanes in `live`; the others keep what they hold. */
template<class D>
HWY_INLINE void storeLive (D d, hn::Mask<D> live, bool allLive, hn::Vec<D> value, double* to)
{
    hn::Store (allLive ? value : hn::IfThenElse (live, value, hn::Load (d, to)), d, to);
}

/** One ear of a register's worth of lanes, worked on where it lies in the lanes' arrays: a
    stretch between refresh points is often two samples long, too short to repay copying the
    ear's fields into registers and back. */
template<class D>
struct EarLanes
{
    double* base; // field f of the register's first lane at base[f * VoiceLanes::lanes]
    hn::Mask<D> live;
    bool allLive;

    HWY_INLINE hn::Vec<D> get (F field) const { return hn::Load (D(), base + field * VoiceLanes::lanes); }

    HWY_INLINE void set (F field, hn::Vec<D> value) const
    {
        storeLive (D(), live, allLive, value, base + field * VoiceLanes::lanes);
    }
};

/** The cubic B-spline read of a 4x line at each lane's tap. */
template<class D>
struct SplineTap
{
    using V = hn::Vec<D>;
    hn::Vec<hn::Rebind<int32_t, D>> index;
    V w0, w1, w2, w3;

    /** position is in input samples, the line's length a power of two. */
    HWY_INLINE SplineTap (V position, double length)
    {
        const D d;
        const V p =
            hn::Mul (hn::Sub (position, hn::Set (d, OversampledDelayLine::latency)), hn::Set (d, 4.0));
        // The sample at or before p, as a whole number (never -0); the index into the line is
        // that number modulo the length, exactly, whatever the engine's time.
        const V whole = hn::Add (hn::Floor (p), hn::Zero (d));
        const V f = hn::Sub (p, whole);
        const V lengthV = hn::Set (d, length);
        const V wrapped =
            hn::Sub (whole, hn::Mul (lengthV, hn::Floor (hn::Mul (whole, hn::Set (d, 1.0 / length)))));
        index = hn::DemoteTo (hn::Rebind<int32_t, D>(), wrapped);

        const V g = hn::Sub (hn::Set (d, 1.0), f);
        const V f2 = hn::Mul (f, f), f3 = hn::Mul (f2, f);
        const V sixth = hn::Set (d, 1.0 / 6.0);
        w0 = hn::Mul (hn::Mul (hn::Mul (g, g), g), sixth);
        w1 = hn::Add (hn::Sub (hn::Set (d, 2.0 / 3.0), f2), hn::Mul (hn::Set (d, 0.5), f3));
        w3 = hn::Mul (f3, sixth);
        w2 = hn::Sub (hn::Sub (hn::Sub (hn::Set (d, 1.0), w0), w1), w3);
    }

    /** Where each lane's four samples begin, in bytes from the line's start: index - 1, wrapped
        into the ring. */
    HWY_INLINE hn::Vec<hn::Rebind<int64_t, D>> startBytes (int32_t mask) const
    {
        const hn::Rebind<int32_t, D> di;
        const auto start = hn::And (hn::Add (index, hn::Set (di, -1)), hn::Set (di, mask));
        return hn::ShiftLeft<2> (hn::PromoteTo (hn::Rebind<int64_t, D>(), start));
    }

    /** The lanes' four samples lie side by side from their starts (the line's guard holds the
        ring's first samples again after its end): two gathers of sample pairs, sorted into one
        register per tap. */
    HWY_INLINE V read (const float* line, hn::Vec<hn::Rebind<int64_t, D>> start) const
    {
        const D d;
        const hn::Repartition<float, D> pairs;
        const hn::Half<decltype (pairs)> df;
        const hn::Rebind<int64_t, D> di;
        // A pair of floats is gathered as the eight bytes of one double-sized lane.
        const auto* base = reinterpret_cast<const double*> (line);
        const auto first = hn::BitCast (pairs, hn::GatherOffset (d, base, start));
        const auto second = hn::BitCast (pairs, hn::GatherOffset (d, base, hn::Add (start, hn::Set (di, 8))));
        const auto evens = hn::ConcatEven (pairs, second, first); // taps 0 | taps 2
        const auto odds = hn::ConcatOdd (pairs, second, first);   // taps 1 | taps 3
        const V y0 = hn::PromoteTo (d, hn::LowerHalf (df, evens)),
                y2 = hn::PromoteTo (d, hn::UpperHalf (df, evens));
        const V y1 = hn::PromoteTo (d, hn::LowerHalf (df, odds)),
                y3 = hn::PromoteTo (d, hn::UpperHalf (df, odds));
        return hn::Add (hn::Add (hn::Add (hn::Mul (y0, w0), hn::Mul (y1, w1)), hn::Mul (y2, w2)),
                        hn::Mul (y3, w3));
    }
};

/** The Doppler-delayed sound through the distance low-pass plus the air through its band-pass. */
template<class D>
HWY_INLINE hn::Vec<D> earSignal (const EarLanes<D>& e, hn::Vec<D> position, hn::Vec<D> sourceGain,
                                 hn::Vec<D> airGain, const VoiceLaneLines& lines, double length)
{
    const SplineTap<D> tap (position, length);
    const auto start = tap.startBytes (lines.mask);
    auto stepSection = [&e] (F ic1, F ic2, F band, F low, F a1, F a2, F a3, hn::Vec<D> u)
    {
        auto ic1Value = e.get (ic1), ic2Value = e.get (ic2), bandValue = e.get (band), lowValue = e.get (low);
        stepSvfLanes (ic1Value, ic2Value, bandValue, lowValue, e.get (a1), e.get (a2), e.get (a3), u);
        e.set (ic1, ic1Value);
        e.set (ic2, ic2Value);
        e.set (band, bandValue);
        e.set (low, lowValue);
    };
    stepSection (F::airIc1, F::airIc2, F::airBand, F::airLow, F::airA1, F::airA2, F::airA3,
                 tap.read (lines.air, start));
    stepSection (F::sourceIc1, F::sourceIc2, F::sourceBand, F::sourceLow, F::sourceA1, F::sourceA2,
                 F::sourceA3, tap.read (lines.source, start));
    return hn::Add (hn::Mul (e.get (F::sourceLow), sourceGain),
                    hn::Mul (hn::Mul (e.get (F::airK), e.get (F::airBand)), airGain));
}

/** After a sample: the distance low-pass and rear shelf one step along their lines, and with the
    head model the interaural delay and shadow along their cubics. */
template<class D>
HWY_INLINE void advanceEar (const EarLanes<D>& e, bool withHead)
{
    e.set (F::rearShelf, hn::Add (e.get (F::rearShelf), e.get (F::rearShelfStep)));
    e.set (F::sourceA1, hn::Add (e.get (F::sourceA1), e.get (F::sourceA1Step)));
    e.set (F::sourceA2, hn::Add (e.get (F::sourceA2), e.get (F::sourceA2Step)));
    e.set (F::sourceA3, hn::Add (e.get (F::sourceA3), e.get (F::sourceA3Step)));
    if (!withHead)
        return;

    e.set (F::itdSamples, hn::Add (e.get (F::itdSamples), e.get (F::itdDiff1)));
    e.set (F::itdDiff1, hn::Add (e.get (F::itdDiff1), e.get (F::itdDiff2)));
    e.set (F::itdDiff2, hn::Add (e.get (F::itdDiff2), e.get (F::itdDiff3)));
    e.set (F::shadowAlpha, hn::Add (e.get (F::shadowAlpha), e.get (F::alphaDiff1)));
    e.set (F::alphaDiff1, hn::Add (e.get (F::alphaDiff1), e.get (F::alphaDiff2)));
    e.set (F::alphaDiff2, hn::Add (e.get (F::alphaDiff2), e.get (F::alphaDiff3)));
    e.set (F::shadowB0,
           hn::Add (e.get (F::shadowOffset), hn::Mul (e.get (F::shadowAlpha), e.get (F::shadowScale))));
    e.set (F::shadowB1,
           hn::Sub (e.get (F::shadowOffset), hn::Mul (e.get (F::shadowAlpha), e.get (F::shadowScale))));
}

/** One ear through the head model: shadow, rear shelf, near-field gain. */
template<class D>
HWY_INLINE hn::Vec<D> headphoneEar (const EarLanes<D>& e, hn::Vec<D> position, hn::Vec<D> sourceGain,
                                    hn::Vec<D> airGain, hn::Vec<D> earGain, hn::Vec<D> norm,
                                    const VoiceLaneLines& lines, double length)
{
    using V = hn::Vec<D>;
    const V m = earSignal (e, hn::Sub (position, e.get (F::itdSamples)), sourceGain, airGain, lines, length);
    const V h = hn::Add (hn::Mul (m, e.get (F::shadowB0)), e.get (F::shadowState));
    e.set (F::shadowState, hn::Sub (hn::Mul (m, e.get (F::shadowB1)), hn::Mul (h, e.get (F::shadowA1))));
    const V sm = hn::Add (hn::Mul (hn::Sub (e.get (F::smoothState), h), e.get (F::smoothCoef)), h);
    e.set (F::smoothState, sm);
    return hn::Mul (hn::Mul (hn::Add (hn::Mul (hn::Sub (h, sm), e.get (F::rearShelf)), sm), earGain), norm);
}

/** Samples k0 .. k1 - 1 for the lanes whose bits are set in `laneBits`, `lanesInUse` of them
    from lane 0, in registers of D's width. */
template<class D>
HWY_INLINE void renderLanesWith (D d, VoiceLanes& lanes, const VoiceLaneLines& lines, uint32_t laneBits,
                                 bool phones, int k0, int k1, int lanesInUse)
{
    using V = hn::Vec<D>;
    using M = hn::Mask<D>;
    constexpr std::size_t width = hn::MaxLanes (D());
    static_assert (width <= (std::size_t)VoiceLanes::lanes);
    const double length = (double)lines.mask + 1.0;

    for (std::size_t at = 0; at < (std::size_t)lanesInUse; at += width)
    {
        const auto bits = (uint8_t)((laneBits >> at) & ((1u << width) - 1u));
        if (bits == 0)
            continue;
        const M live = hn::LoadMaskBits (d, &bits);
        // Lanes past those in use hold nothing anyone reads: only lanes of the other output mode
        // must be kept.
        const uint32_t inUse =
            lanesInUse - (int)at >= (int)width ? (1u << width) - 1u : (1u << (lanesInUse - (int)at)) - 1u;
        const bool allLive = (bits | (~inUse & ((1u << width) - 1u))) == (1u << width) - 1u;

        const EarLanes<D> left{&lanes.ear[0][0][at], live, allLive},
            right{&lanes.ear[1][0][at], live, allLive};
        V rearGain = hn::Load (d, &lanes.rearGain[at]);
        const V rearGainStep = hn::Load (d, &lanes.rearGainStep[at]);

        for (int k = k0; k < k1; ++k)
        {
            const V position = hn::Load (d, &lanes.readPosition[k][at]);
            const V sourceGain = hn::Load (d, &lanes.sourceGain[k][at]);
            const V airGain = hn::Load (d, &lanes.airGain[k][at]);
            V outLeft, outRight;

            if (phones)
            {
                const V norm = hn::Load (d, &lanes.norm[k][at]);
                outLeft = headphoneEar (left, position, sourceGain, airGain,
                                        hn::Load (d, &lanes.gainLeft[k][at]), norm, lines, length);
                outRight = headphoneEar (right, position, sourceGain, airGain,
                                         hn::Load (d, &lanes.gainRight[k][at]), norm, lines, length);
                advanceEar (left, true);
                advanceEar (right, true);
            }
            else
            {
                const V m = earSignal (left, hn::Sub (position, left.get (F::itdSamples)), sourceGain,
                                       airGain, lines, length);
                const V sm =
                    hn::Add (hn::Mul (hn::Sub (left.get (F::smoothState), m), left.get (F::smoothCoef)), m);
                left.set (F::smoothState, sm);
                const V v =
                    hn::Mul (hn::Add (hn::Mul (hn::Sub (m, sm), left.get (F::rearShelf)), sm), rearGain);
                outLeft = hn::Mul (hn::Load (d, &lanes.panLeft[k][at]), v);
                outRight = hn::Mul (hn::Load (d, &lanes.panRight[k][at]), v);
                advanceEar (left, false);
                rearGain = hn::Add (rearGain, rearGainStep);
            }

            storeLive (d, live, allLive, outLeft, &lanes.outLeft[k][at]);
            storeLive (d, live, allLive, outRight, &lanes.outRight[k][at]);
        }

        storeLive (d, live, allLive, rearGain, &lanes.rearGain[at]);
    }
}

template<class D>
HWY_INLINE void traceLanesWith (D d, VoiceLanes& lanes, double time, int count, int lanesInUse, bool phones)
{
    using V = hn::Vec<D>;
    constexpr std::size_t width = hn::MaxLanes (D());
    const hn::Rebind<float, D> df;
    const V zero = hn::Zero (d), c = hn::Set (d, speedOfSound), two = hn::Set (d, 2.0);
    const V head = hn::Set (d, headRadius), quarter = hn::Set (d, 0.25), twice = hn::Set (d, 2.0);
    const V half = hn::Set (d, 0.5), normScale = hn::Set (d, 0.70710678);

    for (std::size_t at = 0; at < (std::size_t)lanesInUse; at += width)
    {
        const V rate = hn::Load (d, &lanes.pathRate[at]);
        const V approachSpeed = hn::Load (d, &lanes.speedApproach[at]);
        const V departureSpeed = hn::Load (d, &lanes.speedDeparture[at]);
        const V direction = hn::Load (d, &lanes.direction[at]);
        const V cosAngle = hn::Load (d, &lanes.cosAngle[at]), sinAngle = hn::Load (d, &lanes.sinAngle[at]);
        const V distance = hn::Load (d, &lanes.distance[at]);
        const V approachDoppler = hn::Load (d, &lanes.dopplerApproach[at]);
        const V departureDoppler = hn::Load (d, &lanes.dopplerDeparture[at]);
        const V voiceRate = hn::Load (d, &lanes.voiceRate[at]);
        const V gain = hn::Load (d, &lanes.gain[at]), air = hn::Load (d, &lanes.air[at]);
        const V sinceClosest = hn::Load (d, &lanes.sinceClosest[at]);
        const V sideways = hn::Mul (distance, sinAngle), ahead = hn::Mul (distance, cosAngle);

        for (int k = 0; k < count; ++k)
        {
            const V t = hn::Div (hn::Add (sinceClosest, hn::Set (d, (double)k)), rate);
            const auto approaching = hn::Lt (t, zero);
            const V s =
                hn::Mul (hn::Mul (t, hn::IfThenElse (approaching, approachSpeed, departureSpeed)), direction);
            const V px = hn::Add (hn::Mul (s, cosAngle), sideways);
            const V py = hn::Sub (ahead, hn::Mul (s, sinAngle));
            const V pr = hn::Sqrt (hn::Add (hn::Mul (px, px), hn::Mul (py, py)));
            const V p = hn::Div (distance, pr);
            hn::Store (px, d, &lanes.x[k][at]);
            hn::Store (py, d, &lanes.y[k][at]);
            hn::Store (pr, d, &lanes.r[k][at]);
            hn::Store (p, d, &lanes.proximity[k][at]);
            hn::Store (hn::Div (px, pr), d, &lanes.lateral[k][at]);

            const V factor = hn::IfThenElse (approaching, approachDoppler, departureDoppler);
            const V delay =
                hn::Add (hn::Mul (hn::Div (hn::Mul (hn::Sub (pr, distance), factor), c), voiceRate), two);
            hn::Store (hn::Sub (hn::Set (d, time + (double)k), delay), d, &lanes.readPosition[k][at]);

            const V e = hn::Load (d, &lanes.envelope[k][at]);
            hn::Store (hn::Mul (hn::Mul (hn::Mul (p, hn::Sqrt (p)), e), gain), d, &lanes.sourceGain[k][at]);
            hn::Store (hn::Mul (hn::Mul (hn::Mul (hn::Mul (p, p), e), gain), air), d, &lanes.airGain[k][at]);
            const V level = hn::Mul (p, e);
            hn::Store (level, d, &lanes.level[k][at]);
            hn::Store (hn::DemoteTo (df, hn::Sqrt (level)), df, &lanes.duckLevel[k][at]);

            if (!phones)
                continue;

            // Near-field level difference: the nearer ear is louder.
            auto nearField = [&] (V earX)
            {
                const V g = hn::Div (pr, hn::Sqrt (hn::Add (hn::Mul (earX, earX), hn::Mul (py, py))));
                return laneMin (laneMax (g, quarter), twice);
            };
            const V left = nearField (hn::Add (px, head)), right = nearField (hn::Sub (px, head));
            hn::Store (left, d, &lanes.gainLeft[k][at]);
            hn::Store (right, d, &lanes.gainRight[k][at]);
            hn::Store (
                hn::Div (normScale,
                         hn::Sqrt (hn::Mul (hn::Add (hn::Mul (left, left), hn::Mul (right, right)), half))),
                d, &lanes.norm[k][at]);
        }
    }
}
} // namespace voice_lanes

/** Samples k0 .. k1 - 1 of the lanes' chunk for the lanes whose bits are set in `laneBits`, all
    of one output mode; the other lanes' state and output are left alone. Few voices run on
    narrower registers: lanes nobody uses cost as much as lanes in use. */
void renderVoiceLanes (VoiceLanes& lanes, const VoiceLaneLines& lines, uint32_t laneBits, bool phones, int k0,
                       int k1, int lanesInUse) noexcept
{
    using namespace voice_lanes;
    if (lanesInUse <= 2)
        renderLanesWith (hn::CappedTag<double, 2>(), lanes, lines, laneBits, phones, k0, k1, lanesInUse);
    else if (lanesInUse <= 4)
        renderLanesWith (hn::CappedTag<double, 4>(), lanes, lines, laneBits, phones, k0, k1, lanesInUse);
    else
        renderLanesWith (hn::ScalableTag<double>(), lanes, lines, laneBits, phones, k0, k1, lanesInUse);
}
/** Everything that follows from the lanes' paths alone at samples 0 .. count - 1 of the chunk,
    the first at engine sample `time`, as PassRun::trace works it out one voice at a time; the
    ears' near-field gains only if some lane is a Headphones voice (`phones`). */
void traceVoiceLanes (VoiceLanes& lanes, double time, int count, int lanesInUse, bool phones) noexcept
{
    using namespace voice_lanes;
    if (lanesInUse <= 2)
        traceLanesWith (hn::CappedTag<double, 2>(), lanes, time, count, lanesInUse, phones);
    else if (lanesInUse <= 4)
        traceLanesWith (hn::CappedTag<double, 4>(), lanes, time, count, lanesInUse, phones);
    else
        traceLanesWith (hn::ScalableTag<double>(), lanes, time, count, lanesInUse, phones);
}
} // namespace veln_kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
#endif

#endif
