/*
 * Compares the data returned by makeFaceplateSpec with expected values written out here, so a
 * change to a caption, tooltip or parameter ID has to be made in both places. Each test builds its
 * own spec and reads it without changing it. The text tests need nothing else, while the hint test
 * also lays its string out in the panel's display font. The binding test creates a VelnProcessor
 * and looks up each ID in its parameters, which ties the spec to the parameters the processor
 * really has.
 */
#include "VelnFaceplateSpec.h"
#include "VelnFonts.h"
#include "VelnProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Built from code points, so the expected texts do not depend on how this file is encoded.
const juce::String times = juce::String::charToString ((juce::juce_wchar)0x00d7);
const juce::String dot = juce::String::charToString ((juce::juce_wchar)0x00b7);
} // namespace

TEST (FaceplateSpec, EveryTooltipReadsAsWritten)
{
    const auto spec = makeFaceplateSpec();

    struct Tip
    {
        // Refers into spec rather than copying, so spec has to be declared before the table and
        // outlive it.
        const juce::StringArray& group;
        int index;
        juce::String text;
    };
    const Tip choiceTips[] = {
        {spec.attack.tooltips, 0, "One pass from one side to the other, in front of the head."},
        {spec.attack.tooltips, 1, "A burst of passes alternating left and right (HITS)."},
        {spec.attack.tooltips, 2, "The passes circle the head (one turn in 8 hits)."},
        {spec.attack.tooltips, 3, "Along one ear, from front to back, then along the other."},
        {spec.blend.tooltips, 0,
         "During the attack, the incoming sound is entirely sliced into passes (default)."},
        {spec.blend.tooltips, 1, "The sound drops by 9 dB under each pass."},
        {spec.blend.tooltips, 2, "The sound keeps playing; the passes are added on top."},
        {spec.output.tooltips, 0, "Simple panning: mono-safe, for speakers and mobile devices."},
        {spec.output.tooltips, 1,
         "Head model (binaural): the passes brush past your ears. Listen on headphones."},
        {spec.autoAttack.tooltips, 0, "No automatic attack."},
        {spec.autoAttack.tooltips, 1,
         "An attack on the last beat of every 4-bar phrase while the host is playing, with Continuous off."},
        {spec.autoAttack.tooltips, 2,
         "An attack on the last beat of every 8-bar phrase while the host is playing, with Continuous off."},
    };
    // StringArray gives an empty string for an index out of range, so a missing tip shows up as a
    // text mismatch rather than a crash.
    for (const auto& t : choiceTips)
        EXPECT_EQ (t.group[t.index], t.text);

    // One tip per button everywhere but the rate row, which has none.
    EXPECT_EQ (spec.attack.tooltips.size(), spec.attack.choices.size());
    EXPECT_EQ (spec.blend.tooltips.size(), spec.blend.choices.size());
    EXPECT_EQ (spec.output.tooltips.size(), spec.output.choices.size());
    EXPECT_EQ (spec.autoAttack.tooltips.size(), spec.autoAttack.choices.size());
    EXPECT_TRUE (spec.rate.tooltips.isEmpty());

    // Same order as spec.knobs, and so as knobIDs in the binding test. The loop runs to
    // spec.knobs.size() and indexes this array directly, so a knob added to the spec needs its
    // text added here at the same position.
    const juce::String knobTips[] = {
        "Length of each pass, as a share of the Rate step (30 to 300 ms).",
        "Level of each pass at its peak. In Slice mode it is at least as loud as the sound it replaces.",
        "From 0% (soft, symmetrical pass) to 100% (clean cut at the end).",
        "Pitch rise as the pass approaches, in semitones; it falls a little further after the peak.",
        "Tone of the air: bright at 0%, dark at 100%.",
        "The air pushed by each pass: noise shaped by the tone of the sound. 0%: no air.",
        "How close the passes come to the head (Whirlwind: " + times + " 1.7; Graze: half).",
        "Below this frequency nothing moves: kick and bass stay in place. Off: the whole spectrum is sliced.",
        "Number of passes in a Shuriken burst when the pad is tapped rather than held.",
    };
    for (size_t i = 0; i < spec.knobs.size(); ++i)
        EXPECT_EQ (spec.knobs[i].tooltip, knobTips[i]) << i;
    // The mix knob is a field of its own, not an element of spec.knobs, so the loop above does not
    // reach it.
    EXPECT_EQ (spec.mix.tooltip, "Dry/wet: 0% is the original sound, 100% the full effect (default). Outside "
                                 "attacks the sound is never changed.");

    EXPECT_EQ (spec.padTooltip,
               "Tap: one attack. Hold: the sound is sliced into passes for as long as the pad is held. MIDI "
               "notes: C3 (60) Blade, C#3 (61) Shuriken, D3 (62) Whirlwind, D#3 (63) Graze; velocity sets "
               "the intensity.");
    EXPECT_EQ (spec.continuousTooltip,
               "Effect always on while the host is playing, without holding the pad; "
               "it pauses when playback stops. Switch it off for the pad, MIDI notes or Auto "
               "to play attacks of their own. Saved with the session.");
}

TEST (FaceplateSpec, NonAsciiCharactersAreSingleCodePoints)
{
    const auto spec = makeFaceplateSpec();

    // The multiplication sign is one character, not two bytes read as Latin-1.
    const auto& distance = spec.knobs[6].tooltip;
    // "Whirlwind: " is 11 characters long, so the sign must come straight after it. If both
    // searches failed, the comparison would be -1 against 10, so a tooltip lacking both cannot
    // pass.
    EXPECT_EQ (distance.indexOfChar (0x00d7), distance.indexOf ("Whirlwind: ") + 11);
    // In UTF-8 the sign is the bytes C3 97; decoded one byte at a time, the first would turn up as
    // the character 0x00c3.
    EXPECT_FALSE (distance.containsChar (0x00c3));

    // Two spaces on each side of every middle dot, one line break.
    EXPECT_EQ (spec.midiHint, "C3 BLADE  " + dot + "  C#3 SHURIKEN  " + dot +
                                  "  VELOCITY = INTENSITY\nD3 WHIRLWIND  " + dot + "  D#3 GRAZE");
    EXPECT_FALSE (spec.midiHint.contains ("   "));
    // The same check for the middle dot, whose UTF-8 form is C2 B7.
    EXPECT_FALSE (spec.midiHint.containsChar (0x00c2));
}

TEST (FaceplateSpec, MidiHintSetsOnTwoUnsqueezedLines)
{
    const auto spec = makeFaceplateSpec();

    // As the panel draws it: 298 × 28, at most two lines, never squeezed.
    juce::GlyphArrangement glyphs;
    // The last two arguments are the line limit and the smallest horizontal scale. At 1.0 the text
    // may not be narrowed, so a hint that is too long loses characters instead, which the glyph
    // count below detects.
    glyphs.addFittedText (spacedDisplayFont (10.5f, 0.06f), spec.midiHint, 578.0f, 327.0f, 298.0f, 28.0f,
                          juce::Justification::centredLeft, 2, 1.0f);

    // Rounded to whole pixels, so glyphs on one line share an entry and the size of the set is the
    // number of lines.
    std::set<int> baselines;
    int visible = 0;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const auto& glyph = glyphs.getGlyph (i);
        // Spaces and the line break are left out here and in the expected count, so the two agree
        // however the layout treats whitespace.
        if (!glyph.isWhitespace())
        {
            baselines.insert (juce::roundToInt (glyph.getBaselineY()));
            ++visible;
        }
    }
    EXPECT_EQ (baselines.size(), 2u);

    // Every character is there: nothing cut off or replaced by an ellipsis.
    int expectedVisible = 0;
    for (auto c : spec.midiHint)
        expectedVisible += juce::CharacterFunctions::isWhitespace (c) ? 0 : 1;
    EXPECT_EQ (visible, expectedVisible);
}

TEST (FaceplateSpec, BindingsNameExistingParametersOfTheRightKind)
{
    const auto spec = makeFaceplateSpec();
    VelnProcessor processor;
    auto& state = processor.parameters;

    // An unknown ID gives a null parameter and a parameter of another kind fails the cast, so the
    // one null check covers both. Only the number of choices is compared, because a button may
    // carry a shorter caption than the parameter's own name for that choice.
    for (const auto* group : {&spec.attack, &spec.rate, &spec.blend, &spec.output, &spec.autoAttack})
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (group->paramID));
        ASSERT_NE (choice, nullptr) << group->paramID;
        EXPECT_EQ (group->choices.size(), choice->choices.size()) << group->paramID;
    }

    // IDs and labels are separate lists because they can differ: the parameter "colour" is
    // labelled COLOR, and "lowHold" LOW HOLD.
    const char* knobIDs[] = {"length", "intensity", "sharpness", "doppler", "colour",
                             "air",    "distance",  "lowHold",   "hits"};
    const char* knobLabels[] = {"LENGTH", "INTENSITY", "SHARPNESS", "DOPPLER", "COLOR",
                                "AIR",    "DISTANCE",  "LOW HOLD",  "HITS"};
    for (size_t i = 0; i < spec.knobs.size(); ++i)
    {
        // The ID is a C string, so the characters are compared rather than the pointers.
        EXPECT_STREQ (spec.knobs[i].paramID, knobIDs[i]);
        EXPECT_EQ (spec.knobs[i].label, knobLabels[i]);
        auto* parameter = state.getParameter (spec.knobs[i].paramID);
        ASSERT_NE (parameter, nullptr);
        // A knob may drive a float or an integer parameter; a choice or a switch fails both casts.
        EXPECT_TRUE (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr ||
                     dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr);
    }
    EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (state.getParameter (spec.mix.paramID)), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (state.getParameter (spec.triggerID)), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (state.getParameter (spec.continuousID)), nullptr);

    // The output row is narrow: its captions are shorter than the parameter's choice names.
    EXPECT_EQ (spec.output.choices, juce::StringArray ({"SPEAKERS", "PHONES"}));
}
