#!/usr/bin/env bash
# Realtime factor of torrix-render on a 10-minute stereo 48 kHz 24-bit file, beside
# `sox in.wav out.wav vol 0.5` on the same file (reading, a plain gain, writing):
# five runs of each, taken in turn, medians compared. Goals: at least 1000x
# realtime, and at most 1.5x the time sox takes.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="${TORRIX_BUILD_DIR:-$root/build}/tools/torrix-render"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Bursts of noise over a quiet floor: the gate opens and closes all the way through.
sox -n -r 48000 -c 2 -b 24 "$work/floor.wav" synth 600 pinknoise vol 0.0005
sox -n -r 48000 -c 2 -b 24 "$work/bursts.wav" synth 600 pinknoise vol 0.3 tremolo 0.5 100
sox -m "$work/floor.wav" "$work/bursts.wav" "$work/long.wav"
rm "$work/floor.wav" "$work/bursts.wav"

calc() { awk "BEGIN { print $1 }"; }
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    calc "$end - $start"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

gate_times=() sox_times=()
for _ in $(seq 1 "$runs"); do
    gate_times+=("$(seconds "$render" --force -o "$work/gated.wav" "$work/long.wav")")
    sox_times+=("$(seconds sox "$work/long.wav" "$work/gained.wav" vol 0.5)")
done

gate=$(printf '%s\n' "${gate_times[@]}" | median)
copy=$(printf '%s\n' "${sox_times[@]}" | median)

printf "torrix-render: %.3f s for 600 s of audio (%.0fx realtime; goal 1000x)\n" "$gate" "$(calc "600 / $gate")"
printf "sox, a plain gain: %.3f s (%.0fx realtime)\n" "$copy" "$(calc "600 / $copy")"
printf "torrix-render / sox: %.2f (goal at most 1.5); medians of %d runs each, taken in turn\n" \
    "$(calc "$gate / $copy")" "$runs"
