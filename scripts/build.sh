#!/usr/bin/env bash
# Configures and builds everything (plug-ins, tests, benchmarks, tools) in build/.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TORRIX_BUILD_DIR:-$root/build}"
build_type="${TORRIX_BUILD_TYPE:-Release}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@"
cmake --build "$build_dir"
