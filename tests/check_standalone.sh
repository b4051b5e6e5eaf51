#!/usr/bin/env bash
# Starts the Standalone app on a virtual X display, waits for its window, asks
# it to close as a window manager would, and expects a clean exit.
set -euo pipefail

app="$1"
close_window="$2"
screenshot="${3:-}"

run() {
    "$close_window" --intern
    # The app keeps its settings under $HOME: give it a throw-away one.
    local home
    home="$(mktemp -d)"
    HOME="$home" "$app" > "$home/standalone.log" 2>&1 &
    local pid=$!

    if ! "$close_window" TORRIX 20 > /dev/null; then
        kill "$pid" 2> /dev/null || true
        echo "FAIL: no TORRIX window appeared"
        cat "$home/standalone.log"
        return 1
    fi

    local status=0
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
        kill -9 "$pid"
        echo "FAIL: the app did not quit when its window was closed"
        return 1
    fi
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$home/standalone.log"; return 1; }
    [ -f "$home/.config/TORRIX.settings" ] || { echo "FAIL: no settings saved on quit"; return 1; }
    rm -rf "$home"
    echo "Standalone opened its window and quit cleanly"
}

if [ -z "${TORRIX_IN_XVFB:-}" ]; then
    TORRIX_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" "$@"
fi
run
