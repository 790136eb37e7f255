#!/usr/bin/env bash
# veln-snapshot draws windows that would fill the user's preset folder and read the user's window
# size: run with a home folder of the test's own, it must leave that home, and the temporary
# folder, exactly as it found them while still writing its pictures.
# Usage: private_home_test.sh <veln-snapshot>   (needs an X server: ctest runs under xvfb-run)
set -euo pipefail
tool=$(realpath "${1:?veln-snapshot}")
if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X server"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/tmp" "$work/out"
status=0

(cd "$work/out" && HOME="$work/home" TMPDIR="$work/tmp" "$tool" pictures > "$work/log" 2>&1) ||
    { cat "$work/log"; echo "FAIL: veln-snapshot failed"; exit 1; }
pictures=$(find "$work/out/pictures" -name '*.png' | wc -l)
[ "$pictures" -gt 50 ] || { echo "FAIL: only $pictures pictures"; status=1; }

for folder in home tmp; do
    left=$(cd "$work/$folder" && find . -mindepth 1)
    if [ -n "$left" ]; then
        echo "FAIL: veln-snapshot left this in the $folder folder:"
        echo "$left" | head -20
        status=1
    fi
done

[ $status -eq 0 ] && echo "OK: $pictures pictures; nothing written under the home or the temporary folder"
exit $status
