#!/usr/bin/env bash
# Installs what the build needs, builds everything (plug-in, tools, tests) and runs the
# whole test suite headless. Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$(nproc)"
xvfb-run -a ctest --test-dir build --output-on-failure -j"$(nproc)"
