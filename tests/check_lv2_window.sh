#!/usr/bin/env bash
# Runs the LV2 window check on a virtual display with a window manager, as a
# desktop host has one.
#   check_lv2_window.sh CHECK_PROGRAM UI_BINARY UI_URI
set -euo pipefail

if [ -z "${TORRIX_WINDOW_DISPLAY_READY:-}" ]; then
    exec env TORRIX_WINDOW_DISPLAY_READY=1 xvfb-run -a bash "$0" "$@"
fi

openbox > /dev/null 2>&1 &
wm=$!
trap 'kill $wm 2> /dev/null || true' EXIT
for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
    sleep 0.1
done

"$@"
