#!/usr/bin/env bash
# The reliability runs, each in its own clang build folder:
#   1. unit tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   2. the saved-state fuzzer (libFuzzer) for a bounded time, from the seed corpus;
#   3. the audio-thread / message-thread test under ThreadSanitizer.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_seconds="${TORRIX_FUZZ_SECONDS:-60}"

configure() {
    local folder="$1"
    shift
    cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTORRIX_BUILD_BENCHMARKS=OFF "$@" > /dev/null
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$root/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer, with libFuzzer coverage"
asan="$root/build-asan"
configure "$asan" -DTORRIX_SANITIZERS=address,undefined -DTORRIX_FUZZ=ON
cmake --build "$asan" --target TORRIXTests TORRIXThreadTests torrix-state-fuzzer
ctest --test-dir "$asan" -L "unit|threads" --output-on-failure --no-tests=error -j 2

echo "== Fuzzing setStateInformation for ${fuzz_seconds} s"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
# A fixed seed keeps the run repeatable: a failure in CI reproduces on any machine.
fuzz_log="$corpus/fuzz.log"
if ! "$asan/tests/torrix-state-fuzzer" -seed="${TORRIX_FUZZ_SEED:-1}" -max_total_time="$fuzz_seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$asan/" "$corpus" "$root/tests/fuzz/corpus" > "$fuzz_log" 2>&1; then
    grep -v -E "^#[0-9]+ +(NEW|REDUCE|pulse)" "$fuzz_log" | tail -60
    echo "The fuzzer failed; the input is in $asan/ (crash-*, timeout-*, leak-*)"
    exit 1
fi
tail -n 1 "$fuzz_log"

echo "== ThreadSanitizer"
tsan="$root/build-tsan"
configure "$tsan" -DTORRIX_SANITIZERS=thread
cmake --build "$tsan" --target TORRIXThreadTests
ctest --test-dir "$tsan" -L threads --output-on-failure --no-tests=error
