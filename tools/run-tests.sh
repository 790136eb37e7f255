#!/usr/bin/env bash
# Installs what the build needs, builds everything (plug-in, tools, tests) and runs the
# whole test suite headless. Exits non-zero on any failure.
#
# First, before anything is built, every tracked C++ file must be formatted as the root
# .clang-format says (clang-format 14). The normal build holds our own sources to warnings as
# errors (VELN_WARNINGS_AS_ERRORS; the class library's sources are not held to it).
#
# After the normal build and its tests come the reliability stages, each in its own clang
# build directory (each compiles JUCE once more):
#   build-asan   AddressSanitizer + UndefinedBehaviorSanitizer, with the class library's
#                assertions and leak detectors on (any report fails the test): the whole
#                suite, the fuzz corpus, then every fuzzer for VELN_FUZZ_SECONDS (default 60)
#                each
#   build-tsan   ThreadSanitizer: the thread stress test
#   build-rtsan  RealtimeSanitizer: the audio-thread safety test
# Any sanitizer report fails the run. VELN_BUILD_LOCK=<file> makes every build wait for that
# lock, for machines where several people share the build directories.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=$(nproc)
fuzz_seconds=${VELN_FUZZ_SECONDS:-60}
clang_c=clang-22
clang_cxx=clang++-22

timings=()
stage_start=0
begin_stage() {
    echo
    echo "=== $1"
    stage_name=$1
    stage_start=$SECONDS
}
end_stage() {
    timings+=("$(printf '%-44s %4d s' "$stage_name" $((SECONDS - stage_start)))")
}
report_timings() {
    echo
    echo "=== Stage times"
    printf '%s\n' "${timings[@]}"
}
trap report_timings EXIT

build() {
    if [ -n "${VELN_BUILD_LOCK:-}" ]; then
        flock "$VELN_BUILD_LOCK" cmake --build "$@"
    else
        cmake --build "$@"
    fi
}

# Every report stops the program; reports name files and lines.
symbolizer=$(command -v addr2line || true)
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:external_symbolizer_path=$symbolizer"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:external_symbolizer_path=$symbolizer"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:external_symbolizer_path=$symbolizer"
export RTSAN_OPTIONS="halt_on_error=1:external_symbolizer_path=$symbolizer"

configure_clang() {
    local dir=$1 sanitizer=$2
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=$clang_c -DCMAKE_CXX_COMPILER=$clang_cxx -DVELN_SANITIZER="$sanitizer" > /dev/null
}

begin_stage "Dependencies"
tools/install-deps.sh
end_stage

begin_stage "Formatting (clang-format 14)"
# Our C++ files, without the class library's cache and anything vendored; lists each file that
# differs from the format and fails. (Outside a git checkout: the files of our own folders.)
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h' ':!:.cache/**' ':!:third_party/**'
else
    find source tests tools \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 -r clang-format-14 --dry-run --Werror
end_stage

begin_stage "Build (Release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELN_WARNINGS_AS_ERRORS=ON > /dev/null
build build -j"$jobs"
end_stage

begin_stage "Tests (Release)"
xvfb-run -a ctest --test-dir build --output-on-failure -j"$jobs" --timeout 900
end_stage

begin_stage "Build (ASan + UBSan + libFuzzer)"
configure_clang build-asan address
build build-asan -j"$jobs" --target engine_tests plugin_tests window_tests reliability_tests realtime_tests \
    thread_stress_tests fuzz_state fuzz_preset fuzz_process fuzz_clock
end_stage

begin_stage "Tests and fuzz corpus (ASan + UBSan)"
xvfb-run -a ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900
end_stage

begin_stage "Fuzzing (${fuzz_seconds} s per fuzzer)"
tests/fuzz/run-fuzzers.sh build-asan/tests/fuzz "$fuzz_seconds"
end_stage

begin_stage "Build (TSan)"
configure_clang build-tsan thread
build build-tsan -j"$jobs" --target thread_stress_tests
end_stage

begin_stage "Thread stress test (TSan)"
xvfb-run -a ctest --test-dir build-tsan --output-on-failure --timeout 900
end_stage

begin_stage "Build (RTSan)"
configure_clang build-rtsan realtime
build build-rtsan -j"$jobs" --target realtime_tests
end_stage

begin_stage "Audio-thread safety test (RTSan)"
xvfb-run -a ctest --test-dir build-rtsan --output-on-failure --timeout 900
end_stage
