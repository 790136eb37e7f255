#!/usr/bin/env bash
# The project's includes follow the order of folders, and the check finds one that does not.
# Usage: include_layers_test.sh <project root>
set -uo pipefail
root=$1
check="$root/tools/check-include-layers.sh"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! bash "$check" "$root"; then
    fail "the project's own sources include upward (listed above)"
fi

# A small tree with one include that points upward among several that do not: a widget that
# reaches for the preset bar. A quoted include is found beside its file first (the processor's
# own sub-folder), and a folder outside the order is named.
fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
mkdir -p "$fixture/source/"{engine,processor/lv2,editor,presets,window,gadgets}
add() { printf '%s\n' "${@:2}" > "$fixture/source/$1"; }
add engine/Engine.h '#pragma once'
add processor/Processor.h '#pragma once' '#include "Engine.h"'
add processor/lv2/PlayHead.h '#pragma once' '#include "../Processor.h"' '#include <vector>'
add editor/Knob.h '#pragma once' '#include "Processor.h"'
add editor/Widget.cpp '#include "Knob.h"' '' '  #  include "PresetBar.h"' '#include "BinaryData.h"'
add presets/PresetBar.h '#pragma once' '#include "Knob.h"'
add window/Faceplate.h '#pragma once' '#include "PresetBar.h"' '#include "Knob.h"'

output=$(bash "$check" "$fixture")
status=$?
expected="source/gadgets: not in the order of folders in check-include-layers.sh
source/editor/Widget.cpp:3: includes source/presets/PresetBar.h, from a folder above its own"
if [ $status -eq 0 ]; then
    fail "an upward include passed the check"
fi
if [ "$output" != "$expected" ]; then
    fail "the check reported:"$'\n'"$output"$'\n'"instead of:"$'\n'"$expected"
fi

[ $failures -eq 0 ] && echo "include layers: all checks passed"
exit $((failures > 0))
