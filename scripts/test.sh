#!/usr/bin/env bash
# Checks the formatting, builds everything and runs every test: unit, host, soak,
# then the Windows build under Wine, then the sanitizer, fuzzing and
# thread-sanitizer runs. --quick stops after the first build's tests.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TORRIX_BUILD_DIR:-$root/build}"

"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j 2

if [ "${1:-}" != "--quick" ]; then
    "$root/scripts/build-windows.sh"
    "$root/scripts/test-windows.sh"
    "$root/scripts/test-sanitizers.sh"
fi
