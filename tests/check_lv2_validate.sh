#!/usr/bin/env bash
# Runs lv2_validate (Debian's sordi) over the bundle's Turtle files. JUCE's Turtle
# generator itself causes six errors that no setting of ours can change; any
# other error fails the test.
set -euo pipefail

bundle="$1"
report="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"

# Each error is an "error:" headline followed by the indented lines of its triple.
known='doap#maintainer|doap#release|ui#noUserResize|options#interface|torrix:Program'
unexpected="$(awk -v known="$known" '
    function flush() { if (block != "" && block !~ known) print block; block = "" }
    /^error:/ { flush(); block = $0; next }
    /^[^ \t]/ { flush(); next }
    block != "" { block = block "\n" $0 }
    END { flush() }' <<< "$report")"

if [ -n "$unexpected" ]; then
    echo "lv2_validate reports errors from our settings:"
    echo "$unexpected"
    exit 1
fi

echo "$report" | tail -n 1
echo "lv2_validate: only the framework's known Turtle errors"
