#!/usr/bin/env bash
# The standalone application as a desktop program: it answers --help and --version without a
# display, and under a display it opens its window, even on a machine without audio devices,
# saying so in the window's title. Runs under Xvfb (the test command starts ctest in xvfb-run).
# Usage: standalone_test.sh <standalone executable> <version>
set -euo pipefail
app=${1:?standalone executable}
version=${2:?version}
work=$(mktemp -d)
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

out=$(env -u DISPLAY HOME="$work" "$app" --version) || fail "--version exits with an error"
[ "$out" = "VELN Tesso $version" ] || fail "--version says '$out'"
out=$(env -u DISPLAY HOME="$work" "$app" --help) || fail "--help exits with an error"
grep -q -- "--version" <<<"$out" || fail "--help does not list --version"
[ -e "$work/.config/Orvane Audio" ] && fail "--help opened the window"

if [ -n "${DISPLAY:-}" ]; then
    HOME="$work" "$app" > "$work/app.log" 2>&1 &
    pid=$!
    # Without audio devices the title says so once the device manager has given up on them.
    expected="VELN Tesso"
    [ -e /dev/snd ] || expected="no audio device"
    title=""
    for _ in $(seq 1 600); do # however slow the machine (ctest's timeout ends a hang)
        title=$(xwininfo -root -tree 2>/dev/null | grep -o '"VELN Tesso[^"]*"' | head -1 || true)
        grep -q "$expected" <<<"$title" && break
        kill -0 $pid 2>/dev/null || break
        sleep 0.2
    done
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    echo "window: ${title:-none}"
    [ -n "$title" ] || { cat "$work/app.log"; fail "no window opened"; }
    grep -q "$expected" <<<"$title" || fail "the window's title does not say '$expected'"
    [ -e "$work/.config/Orvane Audio/VELN Tesso/Presets/.factory-presets" ] ||
        fail "the window did not set up the preset folder"
fi

rm -rf "$work"
[ $status -eq 0 ] && echo "OK: --help, --version, and the window"
exit $status
