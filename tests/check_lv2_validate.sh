#!/usr/bin/env bash
# Runs lv2_validate (Debian's sordi) over the bundle's Turtle files. JUCE's Turtle
# generator itself causes six errors that no setting of ours can change; any
# other error fails the test.
set -euo pipefail

bundle="$1"
report="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"

# Each error is a headline followed by its triple, separated by blank lines.
known='doap#maintainer|doap#release|ui#noUserResize|options#interface|torrix:Program'
unexpected="$(awk -v RS= -v known="$known" '/^error/ && $0 !~ known { print; print "" }' <<< "$report")"

if [ -n "$unexpected" ]; then
    echo "lv2_validate reports errors from our settings:"
    echo "$unexpected"
    exit 1
fi

echo "$report" | tail -n 1
echo "lv2_validate: only the framework's known Turtle errors"
