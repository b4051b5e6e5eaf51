#!/usr/bin/env bash
# Runs a program on a virtual display with a window manager, as a desktop has
# one (the framework's windows look up the manager's atoms).
#   run_with_window_manager.sh PROGRAM [ARGUMENT...]
set -euo pipefail

if [ -z "${TORRIX_WINDOW_DISPLAY_READY:-}" ]; then
    exec env TORRIX_WINDOW_DISPLAY_READY=1 xvfb-run -a bash "$0" "$@"
fi

openbox > /dev/null 2>&1 &
wm=$!
trap 'kill $wm 2> /dev/null || true' EXIT
for _ in $(seq 1 50); do
    grep -q "window id" <<< "$(xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null || true)" && break
    sleep 0.1
done

"$@"
