#!/usr/bin/env bash
# Fails when a C or C++ file of the project is not formatted by its .clang-format.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Some files are not formatted: run  clang-format -i \$(git ls-files '*.cpp' '*.h' '*.c')"
    exit 1
fi
echo "All ${#files[@]} C and C++ files are formatted."
