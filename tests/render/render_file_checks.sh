# Sourced by render_cli_test.sh (its helpers, $tool and $work): the render tool never destroys a
# file, reads only what an input holds, and keeps every time and length within bounds.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool") # some checks run in another folder

# frames FILE: sample frames in a WAV the tool wrote (32-bit float stereo: 8 bytes a frame).
frames() {
    local data
    data=$(grep -abo data "$1" | head -n 1 | cut -d: -f1)
    echo $(($(od -An -tu4 -j$((data + 4)) -N4 "$1" | tr -d ' ') / 8))
}

# le16/le32 N: N as little-endian bytes.
le16() { printf "$(printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)))"; }
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }

# wav FILE TAG CHANNELS RATE BITS CLAIMED_BYTES HELD_BYTES [extensible]: a WAV whose header says
# what the arguments say, whatever its data chunk really holds (silence).
wav() {
    local tag=$2 channels=$3 rate=$4 bits=$5 claimed=$6 held=$7 extensible=${8:-}
    local align=$((channels * bits / 8)) size=16
    [ $align -ge 1 ] || align=1
    [ -z "$extensible" ] || size=40
    local riff=$((4 + 8 + size + 8 + claimed))
    [ $riff -le 4294967295 ] || riff=4294967295
    {
        printf 'RIFF'; le32 $riff; printf 'WAVEfmt '; le32 $size
        if [ -n "$extensible" ]; then le16 65534; else le16 "$tag"; fi
        le16 "$channels"; le32 "$rate"; le32 $((rate * align)); le16 $align; le16 "$bits"
        if [ -n "$extensible" ]; then
            le16 22; le16 "$bits"; le32 3; le32 "$tag"; le16 0; le16 16
            printf '\x80\x00\x00\xaa\x00\x38\x9b\x71'
        fi
        printf 'data'; le32 "$claimed"
        head -c "$held" /dev/zero
    } > "$1"
}

# Nothing a render writes may replace what it reads, however the name is spelled; the input is
# left as it was.
expect_ok source -o "$work/in.wav" --bars 1
cp "$work/in.wav" "$work/in.pristine"
cp "$root/resources/presets/Vox - Slow Whirl.velnpreset" "$work/preset.velnpreset"
cp "$work/preset.velnpreset" "$work/preset.pristine"
mkdir -p "$work/sub"
ln -s in.wav "$work/symlink.wav"
ln "$work/in.wav" "$work/hardlink.wav"
while IFS='|' read -r name pattern args; do
    # $args is split on purpose: it holds several options.
    expect_error "$name" "$pattern" $args
    cmp -s "$work/in.wav" "$work/in.pristine" || fail "$name: the input WAV changed"
    cmp -s "$work/preset.velnpreset" "$work/preset.pristine" || fail "$name: the preset changed"
done <<ROWS
output-is-input|the --input file|-i $work/in.wav -o $work/in.wav
output-is-input-spelled-otherwise|the --input file|-i $work/in.wav -o $work/sub/../in.wav
output-is-link-to-input|the --input file|-i $work/in.wav -o $work/symlink.wav
output-is-hard-link-to-input|the --input file|-i $work/hardlink.wav -o $work/in.wav
plot-is-input|the --input file|-i $work/in.wav --plot $work/in.wav
output-is-state|the --state file|--state $work/preset.velnpreset -o $work/preset.velnpreset
plot-is-state|the --state file|--state $work/sub/../preset.velnpreset --plot $work/preset.velnpreset
plot-is-output-spelled-otherwise|same file|-o $work/new.wav --plot $work/sub/../new.wav
ROWS

# Only a regular file or a new name is written: a folder, empty or not, and a pipe (as a device
# would be) are refused before anything is written, and stay what they were. A refused --plot
# keeps the existing WAV, and a refused -o the existing picture.
mkdir -p "$work/full-folder" "$work/empty-folder"
touch "$work/full-folder/keep"
mkfifo "$work/pipe"
for option in -o --plot; do
    while read -r target pattern; do
        cp "$work/in.pristine" "$work/keep.wav"
        cp "$work/in.pristine" "$work/keep.svg"
        if [ "$option" = -o ]; then others=(--plot "$work/keep.svg"); else others=(-o "$work/keep.wav"); fi
        "$tool" -q "${others[@]}" "$option" "$work/$target" > /dev/null 2> "$work/stderr" &&
            fail "$option $target: exit code 0"
        grep -q -- "$pattern" "$work/stderr" || fail "$option $target: error '$(cat "$work/stderr")' does not say '$pattern'"
        cmp -s "$work/in.pristine" "$work/keep.wav" || fail "$option $target: the existing WAV changed"
        cmp -s "$work/in.pristine" "$work/keep.svg" || fail "$option $target: the existing picture changed"
        [ -d "$work/full-folder" ] && [ -e "$work/full-folder/keep" ] && [ -d "$work/empty-folder" ] &&
            [ -p "$work/pipe" ] || fail "$option $target: replaced a folder or the pipe"
    done <<'ROWS'
full-folder it is a folder
empty-folder it is a folder
pipe not a regular file
ROWS
done
if ls -A "$work" | grep -q partial; then fail "a refused target left a partial file"; fi

# An empty name is no name (it would be the current folder); a picture alone writes no WAV.
mkdir -p "$work/cwd"
touch "$work/cwd/keep"
for option in -o --plot -i --state; do
    (cd "$work/cwd" && "$tool" -q "$option" "" > /dev/null 2> "$work/stderr") && fail "$option '': exit code 0"
    grep -q "needs a file name" "$work/stderr" || fail "$option '': error '$(cat "$work/stderr")'"
done
[ "$(ls -A "$work/cwd")" = keep ] || fail "an empty name changed the current folder"
(cd "$work/cwd" && "$tool" -q --plot "$work/only.svg" > "$work/stdout" 2> "$work/stderr") ||
    fail "plot only: $(cat "$work/stderr")"
[ -s "$work/only.svg" ] || fail "plot only: no picture"
[ "$(ls -A "$work/cwd")" = keep ] || fail "plot only: wrote $(ls -A "$work/cwd" | tr '\n' ' ')"
grep -q '\.wav' "$work/stdout" && fail "plot only: says it wrote a WAV: $(cat "$work/stdout")"

# A stopped render leaves neither its outputs nor their temporary files, and ends as the signal
# says. Job control puts the render in its own process group, so SIGINT reaches it; the wait for
# its two temporary files is bounded by count.
for signal in INT TERM HUP; do
    set -m
    "$tool" -q --bars 16 --rate 192000 -o "$work/stopped.wav" --plot "$work/stopped.svg" > /dev/null 2>&1 &
    pid=$!
    for ((n = 0; n < 600; n++)); do
        [ "$(ls -A "$work" | grep -c partial)" -ge 2 ] && break
        sleep 0.05
    done
    kill -s "$signal" "$pid"
    wait "$pid" 2> /dev/null
    rc=$?
    set +m
    [ $rc -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: exit status $rc"
    if ls -A "$work" | grep -q partial; then fail "SIG$signal left a partial file"; fi
    rm -f "$work"/.*partial*
    [ ! -e "$work/stopped.wav" ] && [ ! -e "$work/stopped.svg" ] || fail "SIG$signal: an output appeared"
done

# A WAV renders what it holds: a header that claims more is read as far as the data goes, with
# one warning line; an honest one gets none. Output = held frames + the 0.5 s tail.
while read -r name channels rate bits claimed held warns; do
    wav "$work/$name.wav" 1 "$channels" "$rate" "$bits" "$claimed" "$held"
    if ! "$tool" -q -i "$work/$name.wav" -o "$work/$name-out.wav" > /dev/null 2> "$work/stderr"; then
        fail "$name: the render failed ($(cat "$work/stderr"))"
        continue
    fi
    expected=$((held / (channels * bits / 8) + rate / 2))
    [ "$(frames "$work/$name-out.wav")" = "$expected" ] ||
        fail "$name: $(frames "$work/$name-out.wav") frames, expected $expected"
    [ "$(grep -c "claims .* holds" "$work/stderr")" = "$warns" ] && [ "$(wc -l < "$work/stderr")" = "$warns" ] ||
        fail "$name: warnings '$(cat "$work/stderr")', expected $warns line(s)"
done <<'ROWS'
claims-4-gb 2 48000 16 4294967280 414 1
claims-200-mb 2 48000 16 200000000 400 1
truncated 1 8000 24 3000 300 1
honest 2 44100 16 400 400 0
ROWS

# Encodings the reader cannot decode are named; inputs hold to --rate's limits.
while read -r name tag channels rate bits extensible pattern; do
    [ "$extensible" = yes ] && extensible=(extensible) || extensible=()
    wav "$work/$name.wav" "$tag" "$channels" "$rate" "$bits" 4096 4096 "${extensible[@]}"
    expect_error "$name" "$pattern" -i "$work/$name.wav"
done <<'ROWS'
float64 3 2 48000 64 no 64-bit floating point
float64-extensible 3 2 48000 64 yes 64-bit floating point
a-law 6 1 8000 8 no A-law
mu-law 7 1 8000 8 no mu-law
adpcm 2 1 22050 4 no ADPCM
one-hertz 1 1 1 16 no sample rate of 1 Hz
above-768-khz 1 1 800000 16 no sample rate of 800000 Hz
ROWS

# What a render may hold is bounded: 20 bars at 768 kHz are 30.7 million samples.
expect_error too-long "at most" --rate 768000 --bars 20

# The tempo range is the product's own (source/engine/TempoRange.h): its ends render, with the
# demo's length following the tempo; 0.01 and just outside the ends are refused.
range=$root/source/engine/TempoRange.h
lowest=$(sed -n 's/.*lowestBpm = \([0-9.]*\);.*/\1/p' "$range")
highest=$(sed -n 's/.*highestBpm = \([0-9.]*\);.*/\1/p' "$range")
[ -n "$lowest" ] && [ -n "$highest" ] || fail "cannot read the tempo range from $range"
for bpm in "$lowest" "$highest"; do
    expect_ok "tempo-$bpm" -o "$work/tempo.wav" --tempo "$bpm" --rate 8000 --bars 1 --tail 0
    expected=$(awk -v bpm="$bpm" 'BEGIN { n = 8000 * 60 / bpm * 4; c = int(n); if (c < n) c++; print c }')
    [ "$(frames "$work/tempo.wav")" = "$expected" ] || fail "tempo $bpm: $(frames "$work/tempo.wav") frames, expected $expected"
done
for bpm in 0.01 "$(awk -v b="$lowest" 'BEGIN { print b * 0.99 }')" "$(awk -v b="$highest" 'BEGIN { print b * 1.01 }')"; do
    expect_error "tempo-$bpm" "--tempo must be from" --tempo "$bpm"
done

# --bars counts bars of the time signature: the demo at 120 bpm lasts bars * N * 4/D beats of
# 24000 samples. Only note values 1 to 32 make a time signature.
while read -r signature expected; do
    expect_ok "time-sig-${signature/\//-}" -o "$work/sig.wav" --time-sig "$signature" --bars 2 --tail 0
    [ "$(frames "$work/sig.wav")" = "$expected" ] || fail "$signature: $(frames "$work/sig.wav") frames, expected $expected"
done <<'ROWS'
4/4 192000
3/4 144000
6/8 144000
7/8 168000
5/16 60000
ROWS
for signature in 4/3 4/0 3/12 4/64 0/4; do
    expect_error "time-sig-${signature/\//-}" "--time-sig must" --time-sig "$signature"
done

# Events must lie inside the render, at both ends. The demo is 16 beats of 24000 samples and a
# 0.5 s tail: samples 0 to 407999.
expect_ok last-sample -o "$work/edge.wav" --note @407999:60 --cc 16.99:1:2 --hold 16.9:4 --set @407999:mix=50
while IFS='|' read -r name pattern args; do
    expect_error "$name" "$pattern" $args
done <<'ROWS'
note-after-end|note 60 lies after the end|--note @408000:60
controller-after-end|controller 1 lies after the end|--cc 17:1:2
hold-after-end|pad hold lies after the end|--hold 100:1
change-after-end|change of mix lies after the end|--set 20:mix=50
controller-before-start|controller 1 lies before the start|--start-beat 8 --cc 2:1:2
hold-before-start|pad hold lies before the start|--start-beat 8 --hold 7:4
change-before-start|change of mix lies before the start|--start-beat 8 --set 7.9:mix=50
ROWS

# Messages say what is wrong.
mkdir -p "$work/a-folder"
while IFS='|' read -r name pattern args; do
    expect_error "$name" "$pattern" $args
done <<ROWS
value-after-equals|unknown option --note=4:60|--note=4:60
trailing-unknown-option|unknown option --bogus|--bogus
input-is-folder|it is a folder|-i $work/a-folder
state-is-folder|it is a folder|--state $work/a-folder
ROWS

# The manual's render examples run as written: in a folder holding the user's own vocal.wav and
# stems, with the factory presets where the plug-in puts them, and veln-render on the path.
examples=$(awk '/^## Batch work: the render tool/ { section = 1 }
                section && /^```sh$/ { block = 1; next }
                block && /^```$/ { exit }
                block { print }' "$root/docs/manual.md")
[ -n "$examples" ] || fail "no render examples found in docs/manual.md"
user=$work/user
presets="$user/home/.config/Orvane Audio/VELN Tesso/Presets"
mkdir -p "$user/stems" "$presets"
cp "$root"/resources/presets/*.velnpreset "$presets/"
"$tool" -q -o "$user/vocal.wav" --bars 4 > /dev/null
"$tool" -q -o "$user/stems/drums.wav" --bars 2 > /dev/null
"$tool" -q -o "$user/stems/keys.wav" --bars 1 --tail 0 > /dev/null
if ! (cd "$user" && HOME="$user/home" PATH="$(dirname "$tool"):$PATH" bash -e -c "$examples") > "$work/stdout" 2> "$work/stderr"; then
    fail "the manual's render examples fail: $(cat "$work/stderr")"
fi
for made in shuriken.wav shuriken.svg whirlwind.svg vocal-thrown.wav out/drums.wav out/keys.wav; do
    [ -s "$user/$made" ] || fail "the manual's render examples did not make $made"
done
