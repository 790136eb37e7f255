#!/usr/bin/env bash
# Regenerates every picture of the manual (docs/images) with our own tools: the window from
# veln-snapshot, the pass plots from veln-render --plot. Run it after a change to the look or the
# sound, then commit docs/images. Needs the build's packages (tools/install-deps.sh) and Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target veln-snapshot veln-render > /dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images=docs/images
mkdir -p "$images"

# The window, during a Whirlwind attack.
xvfb-run -a build/tools/snapshot/veln-snapshot "$work/snapshots" > /dev/null
cp "$work/snapshots/window-attack@1x.png" "$images/window-attack.png"

tools/render-doc-plots.sh build/tools/render/veln-render "$images"

echo "Pictures written to $images:"
ls "$images"
