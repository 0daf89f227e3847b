#!/usr/bin/env bash
# Runs every test: ./test.sh
# Installs what the tests need when missing, builds on first use, then runs the sanitizer
# build's tests, the fuzzers (bounded), and last the full suite, whose summary ends the output.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-2}
fuzz_seconds=${FUZZ_SECONDS:-20}
failed=()

"$here/scripts/deps.sh" test || exit 1

configure() { # folder, options...
    local folder=$1; shift
    cmake -S "$here" -B "$here/$folder" -G Ninja "$@" >/dev/null || return 1
}

echo "== Building (sanitizers: address, undefined) =="
if configure build-asan -DPUZZLE_SANITIZE=ON -DPUZZLE_GAME=OFF -DPUZZLE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug &&
    cmake --build "$here/build-asan" -j "$jobs"; then
    echo "== Unit and whole-program tests under the sanitizers =="
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS="suppressions=$here/tests/support/lsan.supp" \
        ctest --test-dir "$here/build-asan" -LE e2e -j "$jobs" --output-on-failure || failed+=(sanitizers)
else
    failed+=(sanitizer-build)
fi

echo "== Fuzzing, ${fuzz_seconds}s a target =="
if configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPUZZLE_FUZZ=ON \
        -DPUZZLE_GAME=OFF -DPUZZLE_BENCH=OFF -DBUILD_TESTING=OFF &&
    cmake --build "$here/build-fuzz" -j "$jobs"; then
    "$here/scripts/fuzz.sh" "$here/build-fuzz" "$fuzz_seconds" || failed+=(fuzzing)
else
    failed+=(fuzz-build)
fi

echo "== Building =="
if configure build -DBUILD_TESTING=ON && cmake --build "$here/build" -j "$jobs"; then
    echo "== All tests =="
    ctest --test-dir "$here/build" -j "$jobs" --output-on-failure || failed+=(tests)
else
    failed+=(build)
fi

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
