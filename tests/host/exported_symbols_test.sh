#!/usr/bin/env bash
# The plug-in module must export its entry points and nothing of ours: in a host that loads two
# plug-ins, an exported symbol of one can be bound to the other's code.
# Usage: exported_symbols_test.sh <module.so> <source folder> <entry point>...
set -euo pipefail
module=${1:?module}
sources=${2:?source folder}
shift 2
entry_points=("$@")
[ ${#entry_points[@]} -gt 0 ] || { echo "FAIL: no entry points named"; exit 1; }

exported=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
if [ -z "$exported" ]; then
    echo "FAIL: $module exports nothing (or nm could not read it)"
    exit 1
fi

status=0

# Every class and struct of ours, by name, in the demangled symbols.
demangled=$(nm -DC --defined-only "$module")
names=$(grep -rhoE '^(class|struct) [A-Z][A-Za-z0-9_]+' "$sources" | awk '{print $2}' | sort -u)
for name in $names BinaryData; do
    if grep -qE "(^|[^A-Za-z0-9_])${name}(::|[^A-Za-z0-9_]|$)" <<<"$demangled"; then
        echo "FAIL: the module exports symbols of ${name}:"
        grep -E "(^|[^A-Za-z0-9_])${name}(::|[^A-Za-z0-9_]|$)" <<<"$demangled" | head -5
        status=1
    fi
done

expected=$(printf '%s\n' "${entry_points[@]}" | sort)
if [ "$exported" != "$expected" ]; then
    echo "FAIL: the module should export exactly ${entry_points[*]}; it exports:"
    nm -DC --defined-only "$module" | head -20
    status=1
fi

[ $status -eq 0 ] && echo "OK: $(wc -l <<<"$exported") exported symbols, all entry points"
exit $status
