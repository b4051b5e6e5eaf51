#!/usr/bin/env bash
# The main job: make a short demo recording (spoken words over a quiet noise
# floor), gate it with torrix-render at the default settings, and write the gated
# file and its plot into build/demo/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TORRIX_BUILD_DIR:-$root/build}"
demo_dir="$build_dir/demo"
render="$build_dir/tools/torrix-render"

mkdir -p "$demo_dir"
cd "$demo_dir"

# Speech from espeak-ng, resampled to 48 kHz stereo 24-bit with half a second of
# silence around it, mixed with pink noise at about -70 dB.
espeak-ng -w speech.wav "Gates keep the quiet parts quiet. Between the words, the noise floor disappears."
sox speech.wav -r 48000 -c 2 -b 24 speech48.wav pad 0.8 0.8
sox -n -r 48000 -c 2 -b 24 noise.wav synth "$(soxi -D speech48.wav)" pinknoise vol 0.0006
sox -m speech48.wav noise.wav -b 24 demo.wav
rm -f speech.wav speech48.wav noise.wav

"$render" --force --plot demo-plot.png -o demo-gated.wav demo.wav

echo
echo "Demo written to $demo_dir:"
echo "  demo.wav        the recording (speech over a noise floor)"
echo "  demo-gated.wav  the same through TORRIX at its default settings"
echo "  demo-plot.png   waveforms, levels against the threshold, and gain reduction"
