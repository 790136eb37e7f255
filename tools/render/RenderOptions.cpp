/*
 * Turns the command line of the offline renderer into a RenderOptions, and builds the help text.
 * parseRenderOptions walks the arguments once, left to right: flags and id=value parameters are
 * taken as they stand, while any other option must be in isKnownOption's list and then consumes
 * the next argument. Small parsers check numbers, whole numbers and times before a value is
 * range-checked. The first bad argument ends the walk with a message, and by then the options may
 * be partly filled, so they are complete only when the returned string is empty.
 */
#include "RenderOptions.h"

#include "RenderLimits.h"
#include "TempoRange.h"

namespace
{
// Reads the whole text as one finite decimal number. The character check keeps out forms strtod
// would accept, such as "inf", "nan" and hexadecimal; the end pointer catches leftovers, as in
// "1.5e" or "4-4"; isfinite catches overflow, as in "1e999". `out` may already be overwritten when
// this returns false.
bool parseNumber (const juce::String& text, double& out)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789.-+eE"))
        return false;
    // The pointer reaches into `trimmed`, so that string has to stay alive until `end` has been
    // checked.
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    out = std::strtod (start, &end);
    return end != start && *end == '\0' && std::isfinite (out);
}

// Goes through parseNumber, so "4.0" and "1e3" count as whole numbers (4 and 1000) and "4.5" does
// not. The limit of 1e9 keeps the cast within the range of a 32-bit int. Unlike parseNumber, it
// leaves `out` alone on failure.
bool parseInt (const juce::String& text, int& out)
{
    double value = 0.0;
    if (!parseNumber (text, value) || !juce::exactlyEqual (value, std::floor (value)) ||
        std::abs (value) > 1e9)
        return false;
    out = (int)value;
    return true;
}

/** "4.5" is beat 4.5 of the host timeline; "@12000" is sample 12000. */
bool parseTime (const juce::String& text, RenderTime& out)
{
    // The prefix picks the unit and is cut off before the number is read.
    out.inSamples = text.startsWithChar ('@');
    if (!parseNumber (out.inSamples ? text.substring (1) : text, out.value))
        return false;
    // Only sample positions must be whole and not negative: "@12000" passes, "@1.5" and "@-1"
    // fail, while beat -1.5 is accepted.
    return !(out.inSamples && (out.value < 0.0 || !juce::exactlyEqual (out.value, std::floor (out.value))));
}

// Empty fields are kept, so "4::100" gives three fields and the empty middle one then fails its
// number check instead of shifting the velocity into the note's place.
juce::StringArray fields (const juce::String& text)
{
    return juce::StringArray::fromTokens (text, ":", "");
}

// Lists the options that take a value; flags are matched before this is asked. A new option with a
// value needs both an entry here and a branch in parseRenderOptions: without the entry it is
// refused as unknown before its branch is reached.
bool isKnownOption (const juce::String& name)
{
    static const juce::StringArray withValues{
        "-i",     "--input", "-o",      "--output",   "--state",      "--plot", "--bits", "--rate", "--block",
        "--bars", "--tail",  "--tempo", "--time-sig", "--start-beat", "--note", "--cc",   "--hold", "--set"};
    return withValues.contains (name);
}

juce::String number (double value)
{
    return juce::String (value);
}
} // namespace

// The limits are filled in from the same constants that parseRenderOptions checks --tempo and
// --rate against, so help and checks stay in step. Each placeholder ends in @, which keeps @LOW@
// from matching inside @LOWRATE@. The raw string ends at the first closing parenthesis followed
// directly by a double quote, so the text must not contain that pair.
juce::String renderUsage()
{
    return juce::String (R"(Usage: veln-render [options] [parameter=value ...]

Runs VELN Tesso offline, as a host would, and writes a WAV file.

  -i, --input FILE       audio file to process (WAV, AIFF, FLAC, Ogg); default: the built-in demo
  -o, --output FILE      WAV file to write (default: veln-tesso-demo.wav; none when --plot is
                         given without -o). Never an input, a folder or a device
  --bits 16|24|32        output sample format; 32 = floating point (default)
  --rate HZ              sample rate of the demo (default 48000; an input file keeps its own)
  --block N              block size in samples (default 512)
  --bars N               length of the demo in bars of the time signature (default 4)
  --tail SECONDS         silence rendered after the input so the last passes finish (default 0.5)
  --tempo BPM            host tempo, from @LOW@ to @HIGH@ (default 120)
  --time-sig N/D         host time signature; D is 1, 2, 4, 8, 16 or 32 (default 4/4)
  --start-beat BEAT      host beat position of the first sample (default 0)
  --stopped              the host transport is stopped
  --no-transport         no host transport at all: the effect runs on its own clock
  --state FILE           load a preset (.velnpreset) or a saved session state first
  --plot FILE            also draw the render as an SVG picture: each pass's path around the
                         head, and input and output levels with the attacks and passes in time.
                         With --plot and no -o, only the picture is written
  --note TIME:NOTE[:VELOCITY[:LENGTH]]   a MIDI note (velocity 100, length 1 beat by default)
  --cc TIME:CONTROLLER:VALUE             a MIDI controller
  --hold TIME:LENGTH     hold the trigger pad (Attack Hold) for LENGTH
  --set TIME:ID=VALUE    change a parameter at TIME
  -q, --quiet            no progress bar
  -h, --help             this text

TIME and LENGTH are beats (quarter notes) of the host timeline, e.g. 4 or 6.5, or exact
samples written with @, e.g. @96000. Parameters are set by identifier and value text as a
host shows it: attack=Shuriken rate=1/16 hits=5 lowHold=120 blend=Duck output=Speakers
continuous=off mix=50. Every event must lie within the render: the input (or the demo) and
its tail.

Inputs are mono or stereo at @LOWRATE@ to @HIGHRATE@ Hz. One render holds at most @MAX@ samples
a channel, input and tail together (@MINUTES@ minutes at 48 kHz). Outputs are written under a
temporary name and renamed into place only when every one of them is complete.
)")
        .replace ("@LOW@", number (TempoRange::lowestBpm))
        .replace ("@HIGH@", number (TempoRange::highestBpm))
        .replace ("@LOWRATE@", number (RenderLimits::lowestRate))
        .replace ("@HIGHRATE@", number (RenderLimits::highestRate))
        .replace ("@MAX@", juce::String (RenderLimits::maxSamples))
        .replace ("@MINUTES@", juce::String ((double)RenderLimits::maxSamples / 48000.0 / 60.0, 1));
}

// A repeated single-valued option overwrites the earlier one, while parameters, notes,
// controllers, holds and changes pile up in command-line order, not sorted by time. --help does
// not stop the walk: "-h --bits 7" still returns the error, with `help` already set.
juce::String parseRenderOptions (const juce::StringArray& args, RenderOptions& o)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Takes the next argument whatever it looks like, so a negative number works in
        // "--start-beat -2". Advancing `i` makes the loop skip the value; `arg` is bound
        // beforehand and still refers to the option.
        auto value = [&] (juce::String& out) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };

        // The order of the branches matters. value (v) sits in the middle of the chain and
        // consumes an argument as a side effect, so flags, parameters and unknown options must be
        // ruled out above it, and the branches below can rely on `v`. Empty file names are refused
        // before the file branches because getChildFile would turn one into the working directory
        // itself. Relative names resolve against that directory; absolute ones are kept.
        juce::String v;
        if (arg == "-h" || arg == "--help")
            o.help = true;
        else if (arg == "-q" || arg == "--quiet")
            o.quiet = true;
        else if (arg == "--stopped")
            o.playing = false;
        else if (arg == "--no-transport")
            o.transport = false;
        else if (!arg.startsWith ("-") && arg.containsChar ('='))
            o.parameters.emplace_back (arg.upToFirstOccurrenceOf ("=", false, false).trim(),
                                       arg.fromFirstOccurrenceOf ("=", false, false).trim());
        else if (!arg.startsWith ("-"))
            return "unexpected argument '" + arg + "' (parameters are written id=value)";
        else if (!isKnownOption (arg))
        {
            // "--bits=24" is not in the list, but the part before the equals sign is, so the
            // message can suggest "--bits 24".
            const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
            if (arg.containsChar ('=') && isKnownOption (name))
                return "unknown option " + arg + " (write the value after a space: " + name + " " +
                       arg.fromFirstOccurrenceOf ("=", false, false) + ")";
            return "unknown option " + arg;
        }
        else if (!value (v))
            return "option " + arg + " needs a value";
        else if ((arg == "-i" || arg == "--input" || arg == "-o" || arg == "--output" || arg == "--state" ||
                  arg == "--plot") &&
                 v.isEmpty())
            return "option " + arg + " needs a file name, not an empty one";
        else if (arg == "-i" || arg == "--input")
            o.input = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        else if (arg == "-o" || arg == "--output")
            o.output = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        else if (arg == "--state")
            o.stateFile = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        else if (arg == "--plot")
            o.plot = juce::File::getCurrentWorkingDirectory().getChildFile (v);
        else if (arg == "--bits")
        {
            // The number is parsed straight into the options and checked there, so a refused value
            // such as 20 stays in `bitsPerSample` when the message is returned. The other numeric
            // options work the same way.
            if (!parseInt (v, o.bitsPerSample) ||
                (o.bitsPerSample != 16 && o.bitsPerSample != 24 && o.bitsPerSample != 32))
                return "--bits must be 16, 24 or 32";
        }
        else if (arg == "--rate")
        {
            // Runs only when --rate is given, so the default of 0, which stands for no chosen
            // rate, never meets the range check.
            if (!parseNumber (v, o.sampleRate) || o.sampleRate < RenderLimits::lowestRate ||
                o.sampleRate > RenderLimits::highestRate)
                return "--rate must be a sample rate from " + number (RenderLimits::lowestRate) + " to " +
                       number (RenderLimits::highestRate) + " Hz";
        }
        else if (arg == "--block")
        {
            if (!parseInt (v, o.blockSize) || o.blockSize < 1 || o.blockSize > 65536)
                return "--block must be a whole number of samples from 1 to 65536";
        }
        else if (arg == "--bars")
        {
            if (!parseInt (v, o.demoBars) || o.demoBars < 1 || o.demoBars > 64)
                return "--bars must be a whole number from 1 to 64";
        }
        else if (arg == "--tail")
        {
            if (!parseNumber (v, o.tailSeconds) || o.tailSeconds < 0.0 || o.tailSeconds > 60.0)
                return "--tail must be a number of seconds from 0 to 60";
        }
        else if (arg == "--tempo")
        {
            if (!parseNumber (v, o.tempo) || o.tempo < TempoRange::lowestBpm ||
                o.tempo > TempoRange::highestBpm)
                return "--tempo must be from " + number (TempoRange::lowestBpm) + " to " +
                       number (TempoRange::highestBpm) + " beats per minute";
        }
        else if (arg == "--time-sig")
        {
            // Splits at the first slash: "7/8" gives 7 and 8, and "6/8/2" fails because "8/2" is
            // not a number. The numerator has no upper limit here beyond parseInt's own.
            if (!parseInt (v.upToFirstOccurrenceOf ("/", false, false), o.numerator) ||
                !parseInt (v.fromFirstOccurrenceOf ("/", false, false), o.denominator) || o.numerator < 1 ||
                !v.containsChar ('/') || !juce::Array<int>{1, 2, 4, 8, 16, 32}.contains (o.denominator))
                return "--time-sig must look like 4/4 or 7/8, with a note value of 1, 2, 4, 8, 16 or 32";
        }
        else if (arg == "--start-beat")
        {
            if (!parseNumber (v, o.startBeat))
                return "--start-beat must be a number of beats";
        }
        else if (arg == "--note")
        {
            const auto f = fields (v);
            NoteAction n;
            // Set before parsing, because a RenderTime starts out as zero and a note without a
            // LENGTH field should last one beat.
            n.length = {false, 1.0};
            // The field count is checked first, and the optional fields only when present. "4:60"
            // is note 60 at beat 4 with velocity 100 for one beat; "4:60:90:@24000" has velocity
            // 90 and lasts 24000 samples. Velocity 0 is refused, since in MIDI a note-on with
            // velocity 0 means note-off.
            if (f.size() < 2 || f.size() > 4 || !parseTime (f[0], n.at) || !parseInt (f[1], n.note) ||
                n.note < 0 || n.note > 127 ||
                (f.size() > 2 && (!parseInt (f[2], n.velocity) || n.velocity < 1 || n.velocity > 127)) ||
                (f.size() > 3 && (!parseTime (f[3], n.length) || n.length.value <= 0.0)))
                return "malformed --note '" + v +
                       "' (TIME:NOTE[:VELOCITY[:LENGTH]], note 0-127, velocity 1-127)";
            o.notes.push_back (n);
        }
        else if (arg == "--cc")
        {
            const auto f = fields (v);
            ControllerAction c;
            // All three fields are required; controller and value are each held to MIDI's 7-bit
            // range.
            if (f.size() != 3 || !parseTime (f[0], c.at) || !parseInt (f[1], c.controller) ||
                c.controller < 0 || c.controller > 127 || !parseInt (f[2], c.value) || c.value < 0 ||
                c.value > 127)
                return "malformed --cc '" + v + "' (TIME:CONTROLLER:VALUE, each 0-127)";
            o.controllers.push_back (c);
        }
        else if (arg == "--hold")
        {
            const auto f = fields (v);
            HoldAction h;
            // Start and length each carry their own unit, so "8:@4800" holds from beat 8 for 4800
            // samples. A length of zero is refused.
            if (f.size() != 2 || !parseTime (f[0], h.at) || !parseTime (f[1], h.length) ||
                h.length.value <= 0.0)
                return "malformed --hold '" + v + "' (TIME:LENGTH)";
            o.holds.push_back (h);
        }
        else if (arg == "--set")
        {
            ParameterAction p;
            // Split by hand at the first colon, not with fields(), so that value text may itself
            // contain colons: "4:id=a:b" gives time 4 and the value "a:b".
            const auto time = v.upToFirstOccurrenceOf (":", false, false);
            const auto assignment = v.fromFirstOccurrenceOf (":", false, false);
            if (!v.containsChar (':') || !assignment.containsChar ('=') || !parseTime (time, p.at))
                return "malformed --set '" + v + "' (TIME:ID=VALUE)";
            // The identifier and value stay as text; whether such a parameter exists is not
            // checked here.
            p.id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
            p.valueText = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
            o.changes.push_back (p);
        }
        else
            return "unknown option " + arg;
    }

    // A picture alone is what someone who asks only for a picture expects.
    if (o.output == juce::File() && o.plot == juce::File())
        o.output = juce::File::getCurrentWorkingDirectory().getChildFile ("veln-tesso-demo.wav");
    return {};
}
