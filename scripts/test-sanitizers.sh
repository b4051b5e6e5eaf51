#!/usr/bin/env bash
# The reliability runs, each in its own clang build folder:
#   1. unit tests under AddressSanitizer + UndefinedBehaviorSanitizer;
#   2. the saved-state and audio-file-reader fuzzers (libFuzzer), sharing a bounded
#      time, from their seed corpora;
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
cmake --build "$asan" --target TORRIXTests TORRIXThreadTests TORRIXLv2Tests torrix-state-fuzzer torrix-reader-fuzzer
ctest --test-dir "$asan" -L "unit|threads" --output-on-failure --no-tests=error -j 2
# The LV2 build, instrumented too, in the lilv host.
ctest --test-dir "$asan" -R "^Lv2Plugin[.]" --output-on-failure --no-tests=error -j 2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# fuzz NAME TARGET SECONDS SEED_FOLDER...: a fixed seed keeps the run repeatable, so
# a failure in CI reproduces on any machine; the failing input is kept in $asan/.
fuzz() {
    local name="$1" target="$2" seconds="$3"
    shift 3
    echo "== Fuzzing $name for $seconds s"
    local log="$work/$target.log"
    mkdir -p "$work/$target"
    if ! "$asan/tests/$target" -seed="${TORRIX_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$asan/" "$work/$target" "$@" > "$log" 2>&1; then
        grep -v -E "^#[0-9]+ +(NEW|REDUCE|pulse)" "$log" | tail -60
        echo "The fuzzer failed; the input is in $asan/ (crash-*, timeout-*, leak-*, oom-*)"
        exit 1
    fi
    tail -n 1 "$log"
}

# Small files of every format and layout torrix-render reads, made afresh.
seeds="$work/reader-seeds"
mkdir -p "$seeds"
for seed in "wav 8 1" "wav 16 2" "wav 24 2" "aiff 16 1" "aiff 24 2" "flac 16 2" "flac 24 1" "ogg 16 2"; do
    read -r type bits channels <<< "$seed"
    sox -n -r 48000 -c "$channels" -b "$bits" "$seeds/tone-$bits-$channels.$type" synth 0.01 sine 440 vol 0.5
done
sox -n -r 44100 -c 2 -e floating-point -b 32 "$seeds/float.wav" synth 0.01 sine 440 vol 0.5

state_seconds=$((fuzz_seconds / 2))
fuzz "setStateInformation" torrix-state-fuzzer "$state_seconds" "$root/tests/fuzz/corpus"
fuzz "the audio file readers" torrix-reader-fuzzer "$((fuzz_seconds - state_seconds))" "$seeds" \
    "$root/tests/fuzz/reader-corpus"

echo "== ThreadSanitizer"
tsan="$root/build-tsan"
configure "$tsan" -DTORRIX_SANITIZERS=thread
cmake --build "$tsan" --target TORRIXThreadTests
ctest --test-dir "$tsan" -L threads --output-on-failure --no-tests=error
