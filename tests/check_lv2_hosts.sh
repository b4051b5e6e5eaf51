#!/usr/bin/env bash
# TORRIX.lv2 in the command-line LV2 hosts: lv2apply and lv2file gate a file at
# -50 dB to the same samples as torrix-render --threshold -50, and jalv sets the
# threshold by its symbol on a private JACK server.
#   check_lv2_hosts.sh BUNDLE_PARENT URI TORRIX_RENDER
set -euo pipefail

export LV2_PATH="$1"
uri="$2"
render="$3"
work="$(mktemp -d)"
jackd_pid=""
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Noise at about -65 dBFS around a tone, 24-bit stereo.
sox -n -r 48000 -c 2 -b 24 "$work/take.wav" synth 3 whitenoise vol 0.001 : synth 1 sine 440 vol 0.3 : \
    synth 2 whitenoise vol 0.001
"$render" -q --threshold -50 -o "$work/render.wav" "$work/take.wav"
lv2apply -c threshold -50 -i "$work/take.wav" -o "$work/lv2apply.wav" "$uri" || fail "lv2apply refuses TORRIX"
lv2file -p threshold:-50 -i "$work/take.wav" -o "$work/lv2file.wav" "$uri" > "$work/lv2file.log" 2>&1 ||
    { cat "$work/lv2file.log"; fail "lv2file refuses TORRIX"; }

rms() { sox "$1" -n trim "$2" "$3" stats 2>&1 | awk '/RMS lev dB/ { print $4 }'; }
peak_difference() { sox -m -v 1 "$1" -v -1 "$2" -n stats 2>&1 | awk '/Max level/ { print $3 }'; }
for host in lv2apply lv2file; do
    difference="$(peak_difference "$work/$host.wav" "$work/render.wav")"
    [ "$difference" = "0.000000" ] || fail "$host's output differs from torrix-render's by up to $difference"
    before="$(rms "$work/take.wav" 0.5 2)"
    after="$(rms "$work/$host.wav" 0.5 2)"
    awk -v a="$after" -v b="$before" 'BEGIN { exit !(a < b - 30) }' ||
        fail "$host: the noise stays at $after dBFS (was $before)"
    echo "$host: noise $before -> $after dBFS, the same samples as torrix-render"
done

export JACK_DEFAULT_SERVER="torrix-lv2-test-$$"
jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 1 100); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
(sleep 2; echo controls; sleep 1) | timeout 10 jalv -c threshold=-50 "$uri" > "$work/jalv.log" 2>&1 || true
grep -q "^> threshold = -50.000000" "$work/jalv.log" || { cat "$work/jalv.log"; fail "jalv -c threshold=-50 did not set it"; }
echo "jalv: threshold set to -50 by its symbol"
