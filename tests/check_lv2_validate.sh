#!/usr/bin/env bash
# Runs lv2_validate (Debian's sordi) over the bundle's Turtle: no error at all.
set -euo pipefail

bundle="$1"
report="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"
if grep -q "^error:" <<< "$report"; then
    echo "$report" | grep -A4 "^error:"
    exit 1
fi
echo "$report" | tail -n 1
grep -q "Found 0 errors" <<< "$report"
