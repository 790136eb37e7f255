#!/usr/bin/env bash
# The manual reads on any web page: every picture it shows is committed, is a real picture, and
# the pass plots are what the render tool draws today (tools/make-docs.sh regenerates them). What
# the manual and the README's install section say about the product holds: recipes that rely on
# the pad, notes or Auto switch Continuous off, a recipe's pass count is what a render gives, the
# Length limit is audible, the preset folders are the class library's, installs go where hosts look.
# Usage: manual_test.sh <project root> <veln-render>
set -euo pipefail
root=${1:?project root}
render_tool=${2:?veln-render}
docs="$root/docs"
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

mapfile -t pictures < <(grep -oE '!\[[^]]*\]\([^)]+\)' "$docs/manual.md" | sed -E 's/.*\(([^)]+)\)/\1/')
[ ${#pictures[@]} -ge 5 ] || fail "the manual shows only ${#pictures[@]} pictures"
for picture in "${pictures[@]}"; do
    file="$docs/$picture"
    case "$picture" in
        *.png) head -c 8 "$file" 2>/dev/null | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' ||
            fail "$picture is missing or not a PNG" ;;
        *.svg) xmllint --noout "$file" 2>/dev/null || fail "$picture is missing or not well-formed SVG" ;;
        *) fail "$picture: unexpected picture type" ;;
    esac
done

# Links to other files of the repository must lead somewhere.
while read -r link; do
    [ -e "$docs/$link" ] || fail "the link $link leads nowhere"
done < <(grep -oE '\]\([^)#:]+\)' "$docs/manual.md" | sed -E 's/^\]\((.*)\)$/\1/' | grep -v '^images/')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/tools/render-doc-plots.sh" "$render_tool" "$work"
for plot in "$work"/*.svg; do
    name=$(basename "$plot")
    cmp -s "$plot" "$docs/images/$name" || fail "docs/images/$name is out of date: run tools/make-docs.sh"
done

# The paragraphs of one "## " section of a Markdown file, one per line.
paragraphs() {
    awk -v title="## $2" '$0 == title { inside = 1; next } /^## / { inside = 0 }
        inside { if ($0 == "") { if (p != "") print p; p = "" } else p = (p == "" ? $0 : p " " $0) }
        END { if (inside && p != "") print p }' "$1"
}

# With Continuous on the effect slices on every grid line: the pad, notes and Auto add nothing.
recipes=0
while read -r recipe; do
    recipes=$((recipes + 1))
    if grep -qiE 'tap the pad|note [0-9]+|Auto [48] Bars|Riser - Last Beat|Phrase End Whirl|Fly-By Throw' <<<"$recipe" &&
        ! grep -qE 'Continuous off' <<<"$recipe"; then
        fail "a recipe relies on the pad, a note or Auto without switching Continuous off: ${recipe:0:60}..."
    fi
done < <(paragraphs "$docs/manual.md" Recipes)
[ $recipes -ge 3 ] || fail "found only $recipes recipes"

# The phrase recipe's count of passes is what its preset gives, Continuous off, over the demo.
riser=$(paragraphs "$docs/manual.md" Recipes | grep 'Riser - Last Beat Blade' || true)
promised=$(grep -oE '[0-9]+ passes in 8 bars' <<<"$riser" | cut -d' ' -f1 || true)
if [ -z "$promised" ]; then
    fail "the Riser recipe does not say how many passes 8 bars give"
else
    said=$("$render_tool" --state "$root/resources/presets/Riser - Last Beat Blade.velnpreset" continuous=off \
        --bars 8 -o "$work/riser.wav" --plot "$work/riser.svg" 2>&1) || fail "the Riser render failed: $said"
    rendered=$(grep -oE '\(([0-9]+) pass(es)?\)' <<<"$said" | grep -oE '[0-9]+' | head -1 || true)
    [ "$rendered" = "$promised" ] || fail "the Riser recipe promises $promised passes in 8 bars, a render gives '$rendered'"
fi

# Length is held to 30-300 ms: at 1/4 and 120 bpm (500 ms steps) 60 % and more sound the same.
grep -E '^\| Length \|' "$docs/manual.md" | grep -q '300 ms' || fail "the manual's Length row does not give its 300 ms limit"
for length in 40 60 80 100; do
    "$render_tool" --bars 2 --tempo 120 rate=1/4 length=$length -o "$work/length-$length.wav" > /dev/null ||
        fail "the render at Length $length failed"
done
cmp -s "$work/length-60.wav" "$work/length-80.wav" && cmp -s "$work/length-60.wav" "$work/length-100.wav" ||
    fail "Length 60, 80 and 100 % differ at 1/4 and 120 bpm"
cmp -s "$work/length-40.wav" "$work/length-60.wav" && fail "Length 40 and 60 % sound the same at 1/4 and 120 bpm"

# The preset folder: the class library's application-data folder on each system, and only Linux is built.
grep -q 'built for Linux only' "$docs/manual.md" || fail "the manual does not say only Linux is built"
juce_native="$root/.cache/juce/juce-src/modules/juce_core/native"
if [ -d "$juce_native" ]; then
    for system in linux mac; do
        source_file=$(ls "$juce_native"/juce_Files_$system.* | head -1)
        data=$(grep -E 'case userApplicationDataDirectory:' "$source_file" | grep -oE '"~/[^"]*"' | tail -1 | tr -d '"')
        [ -n "$data" ] || { fail "no application-data folder in $source_file"; continue; }
        grep -qF "\`$data/Orvane Audio/VELN Tesso/Presets\`" "$docs/manual.md" ||
            fail "the manual does not give the $system preset folder $data/Orvane Audio/VELN Tesso/Presets"
    done
else
    echo "note: no JUCE tree at $juce_native, the preset folders were not checked against it"
fi

# Only Linux is built: nothing tells the user where to put a Windows or macOS build.
grep -nE 'Program Files|Application Support|\.component|\.dmg|\.exe' "$root/README.md" "$docs/manual.md" &&
    fail "the README or the manual tells how to install a build that does not exist"

# Every install prefix the README offers puts the plug-ins where hosts look (<prefix>/lib/vst3, lib/lv2).
prefixes=$(grep -oE 'cmake --install [^`]*--prefix +[^ `]+' "$root/README.md" | sed -E 's/.*--prefix +//')
[ -n "$prefixes" ] || fail "the README gives no install command"
for prefix in $prefixes; do
    case "$prefix" in
        /usr | /usr/local) ;;
        *) fail "the README installs into $prefix, where no host looks for plug-ins" ;;
    esac
done

[ $status -eq 0 ] && echo "OK: ${#pictures[@]} pictures, plots current, $recipes recipes, Riser $promised passes, Length limit, preset folders, install prefixes"
exit $status
