#!/usr/bin/env bash
# One command from a fresh Debian 12 machine: install, build, and run the main job.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TORRIX_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

artefacts="$build_dir/TORRIX_artefacts/Release"
echo
echo "TORRIX is built:"
echo "  VST3       $artefacts/VST3/TORRIX.vst3"
echo "  LV2        $artefacts/LV2/TORRIX.lv2"
echo "  Standalone $artefacts/Standalone/TORRIX"
echo

"$root/scripts/demo.sh"
