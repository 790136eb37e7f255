#!/usr/bin/env bash
# The standalone application as a desktop program: it answers --help and --version without a
# display, refuses options it does not know, says once on the terminal when its settings cannot
# be saved, and under a display it opens its window, even on a machine without audio devices,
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

# An option it does not know ends the program with the usage line, display or not (ignored, it
# opened a window, or with no display ran unseen until killed).
for args in "--bogus" "--help --bogus" "-x" "stray-argument"; do
    for display in "" "${DISPLAY:-}"; do
        rc=0
        # shellcheck disable=SC2086 # the options are meant to split
        DISPLAY="$display" HOME="$work" "$app" $args > "$work/out" 2> "$work/err" || rc=$?
        [ $rc -ne 0 ] || fail "'$args' exits with 0 (DISPLAY='$display')"
        grep -q "^Usage: veln-tesso" "$work/err" || fail "'$args' gives no usage line on stderr"
        grep -q "unknown option '${args##* }'" "$work/err" || fail "'$args' does not name the option"
        [ -s "$work/out" ] && fail "'$args' wrote to stdout"
    done
done
[ -e "$work/.config/Orvane Audio" ] && fail "an unknown option opened the window"

# A home that cannot be written: the settings would be lost at quit without a word, so it says
# where it could not write, once, as soon as it starts.
echo "a file where the home folder should be" > "$work/file-home"
env -u DISPLAY HOME="$work/file-home" "$app" > /dev/null 2> "$work/err" &
pid=$!
for _ in $(seq 1 600); do # however slow the machine (ctest's timeout ends a hang)
    grep -q "settings cannot be saved" "$work/err" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
done
kill $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
[ "$(grep -c "settings cannot be saved in $work/file-home/.config/VELN Tesso.settings" "$work/err")" = 1 ] ||
    { cat "$work/err"; fail "an unwritable settings file is not reported once, with its path"; }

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
[ $status -eq 0 ] && echo "OK: --help, --version, unknown options, unwritable settings, and the window"
exit $status
