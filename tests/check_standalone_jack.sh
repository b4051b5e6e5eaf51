#!/usr/bin/env bash
# The Standalone app on JACK: a private JACK server with a dummy driver, the app
# told to use it through its saved audio settings. A metronome's clicks go into
# TORRIX's JACK inputs and must come out of its outputs.
set -euo pipefail

app="$1"

work="" jackd_pid="" app_pid="" metro_pid=""

cleanup() {
    for pid in $metro_pid $app_pid $jackd_pid; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    [ -z "$work" ] || rm -rf "$work"
}

run() {
    work="$(mktemp -d)"
    export JACK_DEFAULT_SERVER="torrix-test-$$"
    trap cleanup EXIT

    jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    wait_for "the JACK server" 10 jack_lsp || { cat "$work/jackd.log"; return 1; }

    # The app keeps its settings under $HOME: a throw-away one that chooses JACK
    # and passes the input through (the app mutes it by default against feedback).
    mkdir -p "$work/home/.config"
    cat > "$work/home/.config/TORRIX.settings" << 'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS

    HOME="$work/home" "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    wait_for "TORRIX's JACK ports" 20 has_port TORRIX:out_2 || { cat "$work/app.log"; return 1; }
    echo "The Standalone opened its audio device on JACK"

    jack_metro -n metro -b 240 -f 880 -a 0.5 > /dev/null 2>&1 &
    metro_pid=$!
    wait_for "the metronome" 10 has_port metro:240_bpm || return 1
    jack_connect metro:240_bpm TORRIX:in_1
    jack_connect metro:240_bpm TORRIX:in_2

    jack_rec -f "$work/out.wav" -d 2 TORRIX:out_1 TORRIX:out_2 > /dev/null 2>&1
    local peak
    peak="$(sox "$work/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')"
    echo "Peak of TORRIX's JACK output: ${peak:-none}"
    awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.1) }' || { echo "FAIL: no audio came through"; return 1; }
    echo "The Standalone processed audio on JACK"
}

wait_for() {
    local what="$1" seconds="$2"
    shift 2
    for _ in $(seq 1 $((seconds * 10))); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "FAIL: $what did not appear within $seconds s"
    return 1
}

has_port() { jack_lsp | grep -qx "$1"; }

if [ -z "${TORRIX_IN_XVFB:-}" ]; then
    TORRIX_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
run
