#!/usr/bin/env bash
# Runs every fuzz_* target in a build folder for a bounded time, each from its seed corpus.
# Usage: scripts/fuzz.sh BUILD_DIR [SECONDS_PER_TARGET]
set -uo pipefail
build=${1:?usage: $0 BUILD_DIR [SECONDS]}
seconds=${2:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
# Leaks of the system's libraries that are not ours to find, as in the other sanitizer runs.
export LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
failed=0
for fuzzer in "$build"/bin/fuzz_*; do
    [[ -x "$fuzzer" ]] || continue
    name=${fuzzer##*/fuzz_}
    corpus=$(mktemp -d)
    seeds="$here/tests/fuzz/seeds/$name"
    log=$(mktemp)
    if "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
        "$corpus" $( [[ -d "$seeds" ]] && echo "$seeds" ) >"$log" 2>&1; then
        runs=$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}')
        echo "fuzz $name: ok, ${runs:-?} executions in ${seconds}s"
    else
        echo "fuzz $name: FAILED"
        tail -n 40 "$log"
        failed=1
    fi
    rm -rf "$corpus" "$log"
done
exit $failed
