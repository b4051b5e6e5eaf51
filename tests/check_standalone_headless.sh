#!/usr/bin/env bash
# The Standalone app without a display, as over ssh: --help and --version answer,
# and a start says in one line that a display is needed, exiting 1 (not a crash).
set -euo pipefail

app="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for display in unset ":4242"; do
    run() {
        if [ "$display" = unset ]; then
            env -u DISPLAY HOME="$home" "$app" "$@"
        else
            DISPLAY="$display" HOME="$home" "$app" "$@"
        fi
    }

    status=0
    version="$(run --version 2> /dev/null)" || status=$?
    [ "$status" -eq 0 ] && [ "$version" = "TORRIX ${TORRIX_VERSION:-}" ] ||
        fail "--version with DISPLAY $display: status $status, said '$version'"

    status=0
    run --help 2> /dev/null | grep -q "^usage: TORRIX" || fail "--help with DISPLAY $display"

    status=0
    said="$(run 2>&1 > /dev/null)" || status=$?
    [ "$status" -eq 1 ] || fail "a start with DISPLAY $display exited with $status: $said"
    echo "$said" | grep -q "no graphical display" || fail "a start with DISPLAY $display said: $said"
done
echo "Without a display the Standalone answers --help and --version and says what it needs"
