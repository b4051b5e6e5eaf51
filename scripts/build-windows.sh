#!/usr/bin/env bash
# Cross-builds TORRIX for Windows x64 on Debian 12 with MinGW-w64 and Debian's
# JUCE 7: the VST3 bundle, the LV2 bundle, TORRIX.exe (Standalone),
# torrix-render.exe and the tests, into build-windows/build. The libraries JUCE
# takes from the system are built once from Debian's source packages into
# build-windows/deps. Arguments go on to CMake's configure step.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${TORRIX_WINDOWS_BUILD_DIR:-$root/build-windows}"
export TORRIX_WINDOWS_DEPS="$out/deps"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# Windows commands the framework's build steps call (attrib).
export PATH="$root/scripts/cross-build-shims:$PATH"

"$root/scripts/install-deps.sh" --windows
"$root/scripts/build-windows-deps.sh" "$TORRIX_WINDOWS_DEPS"

# Debian's JUCE is found by path: a cross build searches for packages only
# inside the MinGW root.
juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')")"

cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$TORRIX_WINDOWS_DEPS" -DJUCE_DIR="$juce_dir" \
    -DTORRIX_BUILD_BENCHMARKS=OFF "$@"
cmake --build "$out/build"

artefacts="$out/build/TORRIX_artefacts/Release"
echo "Windows x64 builds:"
echo "  VST3        $artefacts/VST3/TORRIX.vst3"
echo "  Standalone  $artefacts/Standalone/TORRIX.exe"
echo "  Command     $out/build/tools/torrix-render.exe"
