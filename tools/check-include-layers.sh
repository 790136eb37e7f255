#!/usr/bin/env bash
# Checks that every folder under source/ includes only from itself and the folders below it.
# From the bottom up:
#   engine      the pass engine, plain C++
#   processor   the audio processor, its parameters and state (the plug-in entry points with it)
#   editor      the window's widgets, drawing, fonts and look and feel
#   presets     the preset store and the preset bar
#   window      the window's composition: the faceplate that puts the widgets and the preset bar
#               together, and the processor's editor
# A quoted include is found where the compiler finds it: beside the including file first, then
# in the folders on the include path. Includes that are not ours (the class library's, the
# generated BinaryData.h) are left alone. Lists every include that points upward and fails;
# a folder under source/ that is not in the order fails too, so a new one gets its place here.
#
# Usage: tools/check-include-layers.sh [project root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root/source"

layers=(engine processor editor presets window)

# Sets `layer` to the place in the order of the folder a path (relative to source/) lies in,
# -1 for a folder not in the order.
layer_of() {
    local folder=${1%%/*}
    layer=-1
    for i in "${!layers[@]}"; do
        if [ "${layers[$i]}" = "$folder" ]; then
            layer=$i
            return
        fi
    done
}

# The include path of the shared code, in the order the compiler searches it.
search_path=(. "${layers[@]}")

status=0
for folder in *; do
    [ -d "$folder" ] || continue
    layer_of "$folder"
    if [ "$layer" -lt 0 ]; then
        echo "source/$folder: not in the order of folders in $(basename "$0")"
        status=1
    fi
done

while IFS= read -r -d '' file; do
    layer_of "$file"
    own=$layer
    [ "$own" -ge 0 ] || continue
    line_number=0
    while IFS= read -r line; do
        line_number=$((line_number + 1))
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
        name=${BASH_REMATCH[1]}
        found=""
        for dir in "${file%/*}" "${search_path[@]}"; do
            if [ -f "$dir/$name" ]; then
                found=$dir/$name
                [[ $found != *..* ]] || found=$(realpath --relative-to=. "$found")
                found=${found#./}
                break
            fi
        done
        [ -n "$found" ] || continue
        layer_of "$found"
        if [ "$layer" -gt "$own" ]; then
            echo "source/$file:$line_number: includes source/$found, from a folder above its own"
            status=1
        fi
    done < "$file"
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z)

exit $status
