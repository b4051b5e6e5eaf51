#!/usr/bin/env bash
# Checks that a program links none of the window's code, and with --no-juce none of
# JUCE either: tools and benchmarks of the engine must build and run without them.
# Usage: check_no_window_code.sh [--no-juce] PROGRAM...
set -euo pipefail

forbidden='TORRIXAudioProcessorEditor|TORRIXAudioProcessor::|PanelControl|GRMeter|GlowOverlay|MakerLink|PictureOnScreen|BilinearDoubler|RadialGradientMap'
if [ "$1" = "--no-juce" ]; then
    forbidden="$forbidden|juce::"
    shift
fi

status=0
for program in "$@"; do
    found="$(nm -C "$program" | grep -E "$forbidden" | head -5 || true)"
    if [ -n "$found" ]; then
        echo "$program links code it must not:"
        echo "$found"
        status=1
    else
        echo "$program: no window code"
    fi
done
exit $status
