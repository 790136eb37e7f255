#!/usr/bin/env bash
# Runs every fuzzer for a bounded time on a working copy of its corpus and reports what it did.
# Usage: tests/fuzz/run-fuzzers.sh <folder with the fuzzers> <seconds per fuzzer>
# A crash, a sanitizer report or a broken rule stops the fuzzer; its input is kept under
# <folder>/findings and the script fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:?usage: run-fuzzers.sh <fuzzer folder> <seconds>}" && pwd)
seconds=${2:?usage: run-fuzzers.sh <fuzzer folder> <seconds>}

failed=0
for name in fuzz_state fuzz_preset fuzz_process fuzz_clock; do
    work="$bin/work/$name"
    findings="$bin/findings/$name/"
    rm -rf "$work"
    mkdir -p "$work" "$findings"
    cp "$here/corpus/$name"/* "$work"/

    dictionary=()
    if [ -f "$here/$name.dict" ]; then
        dictionary=(-dict="$here/$name.dict")
    fi

    log="$bin/$name.log"
    echo "--- $name for ${seconds} s"
    if "$bin/$name" "$work" "${dictionary[@]}" -max_total_time="$seconds" -timeout=600 -rss_limit_mb=4096 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings" > "$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        corpus=$(ls "$work" | wc -l)
        echo "$name: $runs inputs run, corpus grew to $corpus inputs"
    else
        echo "$name FAILED; its last output:"
        tail -n 60 "$log"
        ls -l "$findings"
        failed=1
    fi
done
exit $failed
