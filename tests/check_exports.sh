#!/usr/bin/env bash
# A plug-in binary exports exactly its format's entry points.
#   check_exports.sh BINARY SYMBOL...
set -euo pipefail

binary="$1"
shift
expected="$(printf '%s\n' "$@" | sort)"
actual="$(nm -D --defined-only "$binary" | awk '{ print $3 }' | sort)"

if [ "$actual" != "$expected" ]; then
    echo "FAIL: $binary exports"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
echo "$(basename "$binary") exports only: $*"
