#!/usr/bin/env bash
# TORRIX.lv2 in PipeWire's filter-chain, as a Linux user puts a gate on a
# microphone for every application: filter-chain sets only the threshold and
# leaves every other control and atom port unconnected. A private PipeWire,
# WirePlumber and D-Bus session; a file played into the filter and recorded from it.
#   check_lv2_filter_chain.sh BUNDLE_PARENT URI
set -euo pipefail

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- bash "$0" "$@"
fi

export LV2_PATH="$1"
uri="$2"
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work/run" PIPEWIRE_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for log in "$work"/*.log; do echo "== $log"; tail -5 "$log"; done; exit 1; }

cat > "$work/filter.conf" << CONF
context.spa-libs = { audio.convert.* = audioconvert/libspa-audioconvert support.* = support/libspa-support }
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-filter-chain
    args = {
      node.description = "TORRIX gate"
      filter.graph = {
        nodes = [ { type = lv2 name = gate plugin = "$uri" control = { "threshold" = -50 } } ]
        inputs = [ "gate:in_l" "gate:in_r" ]
        outputs = [ "gate:out_l" "gate:out_r" ]
      }
      audio.channels = 2
      audio.position = [ FL FR ]
      capture.props = { node.name = "torrix_in" media.class = Audio/Sink }
      playback.props = { node.name = "torrix_out" media.class = Audio/Source }
    }
  }
]
CONF

# Noise at about -65 dBFS, a tone, noise again.
sox -n -r 48000 -c 2 -b 16 "$work/take.wav" synth 3 whitenoise vol 0.001 : synth 1 sine 440 vol 0.3 : \
    synth 3 whitenoise vol 0.001

pipewire > "$work/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do pw-cli info 0 > /dev/null 2>&1 && break; sleep 0.1; done
wireplumber > "$work/wireplumber.log" 2>&1 &
pids+=($!)
pipewire -c "$work/filter.conf" > "$work/filter-chain.log" 2>&1 &
filter=$!
pids+=($filter)
# Read whole before matching: grep -q stops early, and pipefail would count pw-cli's SIGPIPE.
has_nodes() { grep -q torrix_out <<< "$(pw-cli ls Node 2> /dev/null || true)"; }
for _ in $(seq 1 300); do has_nodes && break; sleep 0.1; done
has_nodes || fail "filter-chain did not make its nodes"

pw-record --target torrix_out "$work/gated.wav" > "$work/record.log" 2>&1 &
record=$!
pids+=($record)
sleep 0.5
timeout 30 pw-play --target torrix_in "$work/take.wav" > "$work/play.log" 2>&1 || fail "pw-play"
sleep 0.5
kill -INT "$record"
wait "$record" 2> /dev/null || true
kill -0 "$filter" 2> /dev/null || fail "filter-chain died with TORRIX in it"

# Louder than the noise means the tone; everything else recorded must be gated.
tone=0 loud_noise=0
duration="$(soxi -D "$work/gated.wav")"
for start in $(seq 0 0.25 "$(awk -v d="$duration" 'BEGIN { print d - 0.25 }')"); do
    level="$(sox "$work/gated.wav" -n trim "$start" 0.25 stats 2>&1 | awk '/RMS lev dB/ { print $4 }')"
    case "$level" in
    -inf) ;;
    *) if awk -v l="$level" 'BEGIN { exit !(l > -30) }'; then tone=$((tone + 1));
       elif awk -v l="$level" 'BEGIN { exit !(l > -90) }'; then loud_noise=$((loud_noise + 1)); fi ;;
    esac
done
[ "$tone" -ge 3 ] || fail "the tone did not come through ($tone quarter seconds)"
# The gate's own attack and release around the tone leave at most a few quarters between.
[ "$loud_noise" -le 3 ] || fail "$loud_noise quarter seconds of noise above -90 dBFS: the threshold did not reach the gate"
echo "filter-chain: the tone passes ($tone quarter seconds), the noise at -65 dBFS is gated below -90 dBFS"
