#!/usr/bin/env bash
# The manual reads on any web page: every picture it shows is committed, is a real picture, and
# the pass plots are what the render tool draws today (tools/make-docs.sh regenerates them).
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

[ $status -eq 0 ] && echo "OK: ${#pictures[@]} pictures, plots current"
exit $status
