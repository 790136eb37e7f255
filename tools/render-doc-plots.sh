#!/usr/bin/env bash
# Renders the manual's pass plots: one attack of each type over the built-in demo, as the manual
# describes them. Used by tools/make-docs.sh, and by the tests to check the committed pictures are
# current.
# Usage: render-doc-plots.sh <veln-render> <output folder>
set -euo pipefail
render_tool=${1:?usage: render-doc-plots.sh <veln-render> <output folder>}
out=${2:?usage: render-doc-plots.sh <veln-render> <output folder>}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

plot() {
    local name=$1
    shift
    "$render_tool" -q -o "$work/$name.wav" --plot "$out/plot-$name.svg" "$@"
}
plot blade continuous=off --note 4:60:127:0.1
plot shuriken continuous=off hits=5 rate=1/16 --note 4:61:127:0.1
plot whirlwind continuous=off rate=1/16 output=Headphones --note 4:62:127:0.1
plot graze continuous=off rate=1/8 --note 4:63:127:2
