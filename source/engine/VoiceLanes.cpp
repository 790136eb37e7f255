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
    EarChain ear;
    int count = 0;
    visitEarFields (ear, [&count] (double&) { ++count; });
    return count;
}
static_assert (countEarFields() == VoiceLanes::numEarFields, "one lane field per ear field visited");
} // namespace

void VoiceLanes::takePath (const PassVoice& voice, int lane) noexcept
{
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
