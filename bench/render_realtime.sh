#!/usr/bin/env bash
# Realtime factor of torrix-render on a 10-minute stereo 48 kHz 24-bit file,
# beside sox applying a plain gain to the same file in the same run (the cost of
# reading and writing the audio alone, near enough).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="${TORRIX_BUILD_DIR:-$root/build}/tools/torrix-render"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Bursts of noise over a quiet floor: the gate opens and closes all the way through.
sox -n -r 48000 -c 2 -b 24 "$work/floor.wav" synth 600 pinknoise vol 0.0005
sox -n -r 48000 -c 2 -b 24 "$work/bursts.wav" synth 600 pinknoise vol 0.3 tremolo 0.5 100
sox -m "$work/floor.wav" "$work/bursts.wav" "$work/long.wav"

calc() { awk "BEGIN { print $1 }"; }
seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1; end=$(date +%s.%N); calc "$end - $start"; }

gate=$(seconds "$render" --force -o "$work/gated.wav" "$work/long.wav")
copy=$(seconds sox "$work/long.wav" "$work/copied.wav" vol 0.5)

printf "torrix-render: %.2f s for 600 s of audio (%.0fx realtime)\n" "$gate" "$(calc "600 / $gate")"
printf "sox gain pass: %.2f s (%.0fx realtime); torrix-render takes %.2fx as long\n" \
    "$copy" "$(calc "600 / $copy")" "$(calc "$gate / $copy")"
