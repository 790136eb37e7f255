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
expect_error unknown-option "unknown option" --frobnicate 3
expect_error note-before-start "before the start" --start-beat 8 --note 2:60

# A failing write keeps an existing output as it was.
cp "$work/demo.wav" "$work/keep.wav"
"$tool" -q -o "$work/keep.wav" attack=Axe > /dev/null 2>&1
cmp -s "$work/demo.wav" "$work/keep.wav" || fail "a failed render changed an existing output"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "render tool: all checks passed"
