/*
 * Builds the record of the window's wording and the parameter IDs behind it in a single call. Each
 * group or knob is written in member order: ID, caption, then choices or tooltip. Order within the
 * choice lists carries meaning, since a caption's position is the index it selects. The ranges,
 * decibels and note numbers in the tooltips are plain text, so a change to the sound does not
 * reach them by itself.
 */
#include "VelnFaceplateSpec.h"

namespace
{
// Decodes the bytes as UTF-8. The plain const char* constructor of juce::String is meant for ASCII
// and would not join a pair such as \xc2\xb7 into one character.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

VelnFaceplateSpec makeFaceplateSpec()
{
    VelnFaceplateSpec spec;
    spec.title = "VELN TESSO";

    spec.attack = {"attack",
                   "ATTACK",
                   {"BLADE", "SHURIKEN", "WHIRLWIND", "GRAZE"},
                   {"One pass from one side to the other, in front of the head.",
                    "A burst of passes alternating left and right (HITS).",
                    "The passes circle the head (one turn in 8 hits).",
                    "Along one ear, from front to back, then along the other."}};

    // The empty last list leaves these buttons without tooltips. "1/16" stands fourth and so
    // selects index 3.
    spec.rate = {"rate", "RATE", {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}, {}};

    spec.blend = {"blend",
                  "BLEND",
                  {"SLICE", "DUCK", "LAYER"},
                  {"During the attack, the incoming sound is entirely sliced into passes (default).",
                   "The sound drops by 9 dB under each pass.",
                   "The sound keeps playing; the passes are added on top."}};

    // The buttons say PHONES where the parameter's own choice reads "Headphones": the row is narrow.
    spec.output = {"output",
                   "OUTPUT",
                   {"SPEAKERS", "PHONES"},
                   {"Simple panning: mono-safe, for speakers and mobile devices.",
                    "Head model (binaural): the passes brush past your ears. Listen on headphones."}};

    spec.autoAttack = {
        "auto",
        "AUTO",
        {"OFF", "4 BARS", "8 BARS"},
        {"No automatic attack.",
         "An attack on the last beat of every 4-bar phrase while the host is playing, with Continuous off.",
         "An attack on the last beat of every 8-bar phrase while the host is playing, with Continuous off."}};

    // The outer braces are the std::array, the inner ones its elements. A tenth entry would not
    // compile, but a dropped one would, leaving the last knob with a null paramID. ID and caption
    // are independent: "colour" is shown as COLOR.
    spec.knobs = {{
        {"length", "LENGTH", "Length of each pass, as a share of the Rate step (30 to 300 ms)."},
        {"intensity", "INTENSITY",
         "Level of each pass at its peak. In Slice mode it is at least as loud as the sound it replaces."},
        {"sharpness", "SHARPNESS", "From 0% (soft, symmetrical pass) to 100% (clean cut at the end)."},
        {"doppler", "DOPPLER",
         "Pitch rise as the pass approaches, in semitones; it falls a little further after the peak."},
        {"colour", "COLOR", "Tone of the air: bright at 0%, dark at 100%."},
        {"air", "AIR", "The air pushed by each pass: noise shaped by the tone of the sound. 0%: no air."},
        {"distance", "DISTANCE",
         utf8 ("How close the passes come to the head (Whirlwind: \xc3\x97 1.7; Graze: half).")},
        {"lowHold", "LOW HOLD",
         "Below this frequency nothing moves: kick and bass stay in place. Off: the whole spectrum is "
         "sliced."},
        {"hits", "HITS", "Number of passes in a Shuriken burst when the pad is tapped rather than held."},
    }};

    spec.mix = {
        "mix", "MIX",
        "Dry/wet: 0% is the original sound, 100% the full effect (default). Outside attacks the sound "
        "is never changed."};

    spec.triggerID = "trigger";
    spec.continuousID = "continuous";

    // The notes follow the order of the attack captions, so the note minus 60 is the choice index:
    // 62 gives 2, WHIRLWIND. midiHint repeats this mapping and has to change with it.
    spec.padTooltip =
        "Tap: one attack. Hold: the sound is sliced into passes for as long as the pad is held. "
        "MIDI notes: C3 (60) Blade, C#3 (61) Shuriken, D3 (62) Whirlwind, D#3 (63) Graze; "
        "velocity sets the intensity.";
    // While Continuous runs the effect slices on every grid line, so nothing else can add an attack.
    spec.continuousTooltip = "Effect always on while the host is playing, without holding the pad; it pauses "
                             "when playback stops. Switch it off for the pad, MIDI notes or Auto to play "
                             "attacks of their own. Saved with the session.";
    // The spaces after \xb7 are needed: a hex escape takes in all hex digits that follow it, so
    // "\xb7C#3" would swallow the C.
    spec.midiHint = utf8 ("C3 BLADE  \xc2\xb7  C#3 SHURIKEN  \xc2\xb7  VELOCITY = INTENSITY\n"
                          "D3 WHIRLWIND  \xc2\xb7  D#3 GRAZE");
    return spec;
}
