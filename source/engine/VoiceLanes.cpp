/*
 * Moves a voice's filter state between its PassVoice and one lane of the arrays that vector code
 * works on. One walk over an ear's fields drives the copies, and the running count of visits is
 * the row index into `ear`, so the visiting order and EarField must agree. gather fills a lane
 * before a stretch of samples and scatter empties it afterwards; scatterRamps and gatherRamps do
 * the same for the moving settings around a refresh. takePath loads the values that stay fixed
 * during a pass.
 */
#include "VoiceLanes.h"

namespace
{
/** Calls `visit` on each field of a filter section, in the order of VoiceLanes::EarField. */
template<typename Section, typename Visit>
constexpr void visitSectionFields (Section& section, Visit& visit) noexcept
{
    visit (section.a1);
    visit (section.a2);
    visit (section.a3);
    visit (section.k);
    visit (section.ic1eq);
    visit (section.ic2eq);
    visit (section.band);
    visit (section.low);
}

/** Calls `visit` on each lane field of an ear, in the order of VoiceLanes::EarField. */
template<typename Ear, typename Visit>
constexpr void visitEarFields (Ear& ear, Visit&& visit) noexcept
{
    // The visitor is passed on by reference, so its counter runs on from one section to the next:
    // the source low-pass takes rows 0 to 7, the air band-pass 8 to 15, and shadowB0 lands on row
    // 16.
    visitSectionFields (ear.sourceLowpass, visit);
    visitSectionFields (ear.airBandpass, visit);
    visit (ear.shadowB0);
    visit (ear.shadowB1);
    visit (ear.shadowA1);
    visit (ear.shadowState);
    visit (ear.smoothCoef);
    visit (ear.smoothState);
    visit (ear.itdSamples);
    visit (ear.rearShelf);
    visit (ear.rearShelfStep);
    visit (ear.sourceA1Step);
    visit (ear.sourceA2Step);
    visit (ear.sourceA3Step);
    visit (ear.itdPath.diff1);
    visit (ear.itdPath.diff2);
    visit (ear.itdPath.diff3);
    visit (ear.alphaPath.diff1);
    visit (ear.alphaPath.diff2);
    visit (ear.alphaPath.diff3);
    visit (ear.shadowAlpha);
    visit (ear.shadowScale);
    visit (ear.shadowOffset);
}

constexpr int countEarFields() noexcept
{
    // Counts by walking a real ear at compile time, so a visit added without an enumerator stops
    // the build. Only the number is compared: two visits swapped would still compile and fill the
    // wrong rows.
    EarChain ear;
    int count = 0;
    visitEarFields (ear, [&count] (double&) { ++count; });
    return count;
}
static_assert (countEarFields() == VoiceLanes::numEarFields, "one lane field per ear field visited");

/** Whether a refresh point after a pass's first sample reads or writes the field: the settings
    that move in lines and curves, their steps, and the air band-pass that takes its new setting
    there; never a filter's state or the settings fixed for the pass. */
constexpr bool movesAtRefresh (int field) noexcept
{
    using F = VoiceLanes::EarField;
    // Fields not listed count as fixed. A new setting that a refresh changes has to be added here,
    // or both ramp copies skip it and the lane keeps its old value.
    switch ((F)field)
    {
        case F::sourceA1:
        case F::sourceA2:
        case F::sourceA3:
        case F::airA1:
        case F::airA2:
        case F::airA3:
        case F::itdSamples:
        case F::rearShelf:
        case F::rearShelfStep:
        case F::sourceA1Step:
        case F::sourceA2Step:
        case F::sourceA3Step:
        case F::itdDiff1:
        case F::itdDiff2:
        case F::itdDiff3:
        case F::alphaDiff1:
        case F::alphaDiff2:
        case F::alphaDiff3:
        case F::shadowAlpha:
            return true;
        default:
            return false;
    }
}
} // namespace

void VoiceLanes::takePath (const PassVoice& voice, int lane) noexcept
{
    // These values are not copied by gather, so a lane that receives a new pass needs this call
    // too, or it goes on following the former path.
    const auto& path = voice.path;
    pathRate[lane] = path.sampleRate;
    speedApproach[lane] = path.speedApproach;
    speedDeparture[lane] = path.speedDeparture;
    direction[lane] = path.direction;
    cosAngle[lane] = path.cosAngle;
    sinAngle[lane] = path.sinAngle;
    distance[lane] = path.distance;
    dopplerApproach[lane] = voice.dopplerApproach;
    dopplerDeparture[lane] = voice.dopplerDeparture;
    voiceRate[lane] = voice.sampleRate;
    gain[lane] = voice.params.gain;
    air[lane] = voice.params.air;
}

void VoiceLanes::gather (const PassVoice& voice, int lane) noexcept
{
    int field = 0;
    visitEarFields (voice.left, [&] (const double& value) { ear[0][field++][lane] = value; });
    // Without the reset the right ear would start at row 37, past the end of its 37 rows.
    field = 0;
    visitEarFields (voice.right, [&] (const double& value) { ear[1][field++][lane] = value; });
    rearGain[lane] = voice.rearGain;
    rearGainStep[lane] = voice.rearGainStep;
}

void VoiceLanes::scatter (PassVoice& voice, int lane) noexcept
{
    int field = 0;
    visitEarFields (voice.left, [&] (double& value) { value = ear[0][field++][lane]; });
    field = 0;
    visitEarFields (voice.right, [&] (double& value) { value = ear[1][field++][lane]; });
    voice.rearGain = rearGain[lane];
    voice.rearGainStep = rearGainStep[lane];
}

void VoiceLanes::scatterRamps (PassVoice& voice, int lane) noexcept
{
    // Only part of the voice is brought up to date: its filter states keep the values of the last
    // full scatter, so work done before gatherRamps must not rely on them.
    int field = 0;
    visitEarFields (voice.left,
                    [&] (double& value)
                    {
                        if (movesAtRefresh (field))
                            value = ear[0][field][lane];
                        // Counts skipped fields too, since the row follows from the position in
                        // the walk and not from the number of copies made.
                        ++field;
                    });
    field = 0;
    visitEarFields (voice.right,
                    [&] (double& value)
                    {
                        if (movesAtRefresh (field))
                            value = ear[1][field][lane];
                        ++field;
                    });
    voice.rearGain = rearGain[lane];
    voice.rearGainStep = rearGainStep[lane];
}

void VoiceLanes::gatherRamps (const PassVoice& voice, int lane) noexcept
{
    int field = 0;
    visitEarFields (voice.left,
                    [&] (const double& value)
                    {
                        if (movesAtRefresh (field))
                            ear[0][field][lane] = value;
                        ++field;
                    });
    field = 0;
    visitEarFields (voice.right,
                    [&] (const double& value)
                    {
                        if (movesAtRefresh (field))
                            ear[1][field][lane] = value;
                        ++field;
                    });
    // Only the step returns. The lane keeps its own rearGain, so a change made to the voice's copy
    // during the refresh would not reach it.
    rearGainStep[lane] = voice.rearGainStep;
}
