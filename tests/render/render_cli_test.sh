#!/usr/bin/env bash
# End-to-end checks of the render tool: good renders produce valid WAV files, bad input gives
# one error line and a non-zero exit and leaves no file behind.
set -uo pipefail
tool=${1:?usage: render_cli_test.sh <veln-render>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect_ok() {
    local name=$1; shift
    if ! "$tool" -q "$@" > "$work/stdout" 2> "$work/stderr"; then
        fail "$name: exit $? ($(cat "$work/stderr"))"
    fi
}

expect_error() {
    local name=$1 pattern=$2; shift 2
    local out="$work/never-$name.wav"
    "$tool" -q -o "$out" "$@" > /dev/null 2> "$work/stderr"
    local rc=$?
    [ $rc -ne 0 ] || fail "$name: exit code 0"
    [ "$(wc -l < "$work/stderr")" -eq 1 ] || fail "$name: expected one error line, got: $(cat "$work/stderr")"
    grep -q -- "$pattern" "$work/stderr" || fail "$name: error '$(cat "$work/stderr")' does not mention '$pattern'"
    [ ! -e "$out" ] || fail "$name: left $out behind"
    if ls -A "$work" | grep -q partial; then fail "$name: left a partial file"; fi
}

# RIFF/WAVE with its fmt chunk: format 3 (float) for 32 bits, the right sample rate.
check_wav() {
    local file=$1 rate=$2 format=$3
    [ -s "$file" ] || { fail "$file missing"; return; }
    [ "$(head -c 4 "$file")" = "RIFF" ] || fail "$file is not RIFF"
    local fmt got_rate got_format
    fmt=$(grep -abo 'fmt ' "$file" | head -n 1 | cut -d: -f1)
    [ -n "$fmt" ] || { fail "$file has no fmt chunk"; return; }
    got_format=$(od -An -tu2 -j$((fmt + 8)) -N2 "$file" | tr -d ' ')
    got_rate=$(od -An -tu4 -j$((fmt + 12)) -N4 "$file" | tr -d ' ')
    [ "$got_rate" = "$rate" ] || fail "$file: sample rate $got_rate, expected $rate"
    [ "$got_format" = "$format" ] || fail "$file: format $got_format, expected $format"
}

# count FILE ELEMENT CLASS: how many ELEMENTs of that class FILE holds.
count() { xmllint --xpath "count(//*[local-name()='$2'][@class='$3'])" "$1"; }

# The demo at its defaults, then a tap of each attack type at another rate and block size.
expect_ok demo -o "$work/demo.wav"
check_wav "$work/demo.wav" 48000 3
for attack in Blade Shuriken Whirlwind Graze; do
    expect_ok "$attack" -o "$work/$attack.wav" --rate 44100 --block 100 --bars 2 continuous=off attack=$attack --note 2:64:127:0.1
    check_wav "$work/$attack.wav" 44100 3
done
cmp -s "$work/Blade.wav" "$work/Shuriken.wav" && fail "Blade and Shuriken renders are identical"

# A rendered file is a valid input; 16-bit output; internal clock; a state file; automation.
expect_ok reprocess -i "$work/Blade.wav" -o "$work/again.wav" --bits 16 --no-transport --set @1000:mix=50 --hold @2000:@9000
check_wav "$work/again.wav" 44100 1

expect_error unknown-parameter "unknown parameter 'volume'" volume=3
expect_error unknown-value "unknown value 'Axe'" attack=Axe
expect_error out-of-range "out of range" mix=150
expect_error malformed-note "malformed --note" --note 1:xyz
expect_error malformed-cc "malformed --cc" --cc 1:200:3
expect_error unreadable "no such file" -i "$work/missing.wav"
printf 'not audio at all' > "$work/fake.wav"
expect_error not-audio "not an audio file" -i "$work/fake.wav"
expect_error bad-state "not a VELN Tesso preset" --state "$work/fake.wav"
# Hostile state files are refused in one line, as the plug-in refuses them, never parsed: nesting
# far deeper than the format's, an entity used 15,000 times, an instruction inside the element, a
# device that never ends, and sessions the plug-in would not load.
param='<PARAM id="mix" value="5"/>'
{ printf '<VelnTesso>%s' "$param"; printf '<a>%.0s' $(seq 30000); printf '</a>%.0s' $(seq 30000)
  printf '</VelnTesso>'; } > "$work/deep.velnpreset"
{ printf '<!DOCTYPE VelnTesso [<!ENTITY e "%s">]><VelnTesso preset="' "$(head -c 50000 /dev/zero | tr '\0' a)"
  printf '&e;%.0s' $(seq 15000); printf '">%s</VelnTesso>' "$param"; } > "$work/entity.velnpreset"
session() { # session TEXT: the text in the session blob form
    local n=${#1}
    printf 'VC2!'
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24)))"
    printf '%s\0' "$1"
}
session "<Other>$param</Other>" > "$work/foreign.state"
session "$(cat "$work/deep.velnpreset")" > "$work/deep.state"
expect_error deep-preset "nested deeper than 16 levels" --state "$work/deep.velnpreset"
expect_error entity-preset "declares a DOCTYPE" --state "$work/entity.velnpreset"
expect_error instruction-preset "processing instruction inside an element" \
    --state "$(dirname "$0")/../fuzz/corpus/fuzz_preset/instruction-inside-element"
expect_error endless-state "too large" --state /dev/zero
expect_error foreign-session "not a VELN Tesso preset or state file" --state "$work/foreign.state"
expect_error deep-session "damaged session state: it is nested deeper" --state "$work/deep.state"
expect_error unknown-option "unknown option" --frobnicate 3
expect_error note-before-start "before the start" --start-beat 8 --note 2:60

# --plot draws the render as SVG: exactly one class="pass" path per launched pass. The counts
# follow from the settings: a tap launches one Blade pass, `hits` Shuriken passes, eight
# Whirlwind passes. The last row packs a burst into 8192-sample blocks at 400 bpm, so whole
# passes begin and end inside one block. Each tap is one attack. The output names hold XML
# metacharacters, which reach the picture's title. The WAV must not change with the picture.
if ! command -v xmllint > /dev/null; then
    fail "xmllint is missing (libxml2-utils, see tools/install-deps.sh)"
else
    while read -r name passes args; do
        # $args is split on purpose: it holds several options.
        expect_ok "plot-$name" -o "$work/$name & <plot>.wav" --plot "$work/$name.svg" continuous=off $args
        word=passes; [ "$passes" = 1 ] && word=pass
        grep -qF "($passes $word)" "$work/stdout" || fail "$name: the summary says '$(tail -n 1 "$work/stdout")'"
        expect_ok "plain-$name" -o "$work/$name-plain.wav" continuous=off $args
        cmp -s "$work/$name & <plot>.wav" "$work/$name-plain.wav" || fail "$name: --plot changed the WAV"
        if ! xmllint --noout "$work/$name.svg" 2> "$work/xmllint"; then
            fail "$name: the plot is not well-formed XML: $(head -n 3 "$work/xmllint")"
            continue
        fi
        svg=$work/$name.svg
        [ "$(count "$svg" path pass)" = "$passes" ] ||
            fail "$name: $(count "$svg" path pass) pass paths, expected $passes"
        [ "$(count "$svg" rect attack)" = 1 ] || fail "$name: $(count "$svg" rect attack) attack spans, expected 1"
    done <<'EOF'
blade 1 rate=1/16 --note 4:60:127:0.1
shuriken 5 attack=Shuriken hits=5 rate=1/16 --note 4:61:127:0.1
whirlwind 8 rate=1/16 output=Headphones --note 4:62:127:0.1
packed-blocks 7 --tempo 400 --block 8192 --bars 2 rate=1/8 attack=Shuriken hits=7 --note 4:61:127:0.1
EOF
fi

# A plot that cannot be written stops the render before any file appears; so does a WAV that
# cannot be written, and the plot waiting for it is not left behind.
expect_error plot-unwritable "cannot write" --plot "$work/no/such/dir/plot.svg"
expect_error plot-without-wav "cannot write" -o "$work/no/such/dir/out.wav" --plot "$work/orphan.svg"
[ ! -e "$work/orphan.svg" ] || fail "a failed WAV write left its plot behind"
expect_error plot-over-output "same file" --plot "$work/never-plot-over-output.wav"

# A failing write keeps an existing output as it was.
cp "$work/demo.wav" "$work/keep.wav"
"$tool" -q -o "$work/keep.wav" attack=Axe > /dev/null 2>&1
cmp -s "$work/demo.wav" "$work/keep.wav" || fail "a failed render changed an existing output"

source "$(dirname "$0")/render_file_checks.sh"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "render tool: all checks passed"
