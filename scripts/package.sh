#!/usr/bin/env bash
# Builds the release packages into build/packages/:
#   torrix_<version>_<arch>.deb            (CPack; dependencies from dpkg-shlibdeps)
#   TORRIX-<version>-linux-<arch>.tar.gz   (the two bundles, the Standalone, torrix-render)
# With --windows, the Windows one instead, into build-windows/packages/:
#   TORRIX-<version>-windows-x64.zip       (the two bundles, TORRIX.exe, torrix-render.exe)
# The version is the one in cmake/PluginIdentity.cmake.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TORRIX_BUILD_DIR:-$root/build}"
out="$build_dir/packages"

package_windows() {
    local windows_dir="${TORRIX_WINDOWS_BUILD_DIR:-$root/build-windows}"
    local build="$windows_dir/build" out="$windows_dir/packages"
    "$root/scripts/build-windows.sh"

    local version artefacts name
    version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
    artefacts="$build/TORRIX_artefacts/Release"
    name="TORRIX-$version-windows-x64"
    stage="$(mktemp -d)"
    trap 'rm -rf "$stage"' EXIT
    mkdir -p "$stage/$name" "$out"

    cp -r "$artefacts/VST3/TORRIX.vst3" "$artefacts/LV2/TORRIX.lv2" "$stage/$name/"
    cp "$artefacts/Standalone/TORRIX.exe" "$build/tools/torrix-render.exe" "$stage/$name/"
    find "$stage/$name" -type f \( -name '*.exe' -o -name '*.dll' -o -path '*/x86_64-win/*' \) \
        -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
    # Windows text files: CRLF line ends, and a name Explorer opens.
    sed 's/$/\r/' "$root/LICENSE" > "$stage/$name/LICENSE.txt"
    sed 's/$/\r/' > "$stage/$name/README.txt" << README
TORRIX $version, a stereo noise gate (GPL-3.0-or-later, see LICENSE.txt)

  TORRIX.vst3        the VST3 plug-in: copy the whole folder into
                     C:\Program Files\Common Files\VST3
  TORRIX.lv2         the LV2 plug-in, for hosts that load LV2 (Ardour, REAPER, Carla):
                     copy the whole folder into %APPDATA%\LV2 (just for you)
                     or C:\Program Files\Common Files\LV2 (for everyone)
  TORRIX.exe         the standalone application: run it from anywhere
  torrix-render.exe  gates audio files from the command line: in Command Prompt,
                       torrix-render --help
                     in PowerShell, in its folder,
                       .\torrix-render.exe --help
                     or drop audio files onto it in Explorer (NAME.wav becomes
                     NAME-gated.wav beside it; the window waits for a key)

Then let your host rescan its plug-ins. Everything is for 64-bit Windows and needs
nothing else installed.

Before you start:
- This download is not signed. If Windows says "Windows protected your PC", choose
  More info, then Run anyway. Better, before unpacking: right-click the zip,
  Properties, tick Unblock, OK; then nothing in it is blocked.
- Copying into C:\Program Files needs an administrator: Windows asks to continue.
- TORRIX.exe starts with its audio input muted ("Audio input is muted to avoid
  feedback loop"), so that a microphone next to the speakers cannot howl. To gate a
  microphone, use headphones, click Settings... in that bar (or Options > Audio/MIDI
  Settings...) and untick "Mute audio input".
README

    rm -f "$out/$name.zip"
    (cd "$stage" && zip -qr -X "$out/$name.zip" "$name")
    echo "Package in $out:"
    ls -l "$out/$name.zip"
}

if [ "${1:-}" = "--windows" ]; then
    package_windows
    exit 0
fi

"$root/scripts/build.sh"
mkdir -p "$out"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
arch="$(uname -m)"

(cd "$build_dir" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"

# The tarball: what a user copies into ~/.vst3 and ~/.lv2 or runs from anywhere.
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cmake --install "$build_dir" --prefix "$stage/usr" --strip > /dev/null
name="TORRIX-$version-linux-$arch"
mkdir -p "$stage/$name"
cp -r "$stage/usr/lib/vst3/TORRIX.vst3" "$stage/usr/lib/lv2/TORRIX.lv2" "$stage/$name/"
cp "$stage/usr/bin/torrix" "$stage/usr/bin/torrix-render" "$root/LICENSE" "$stage/$name/"
cat > "$stage/$name/README.txt" << README
TORRIX $version, a stereo noise gate (GPL-3.0-or-later, see LICENSE)

  TORRIX.vst3     the VST3 plug-in: copy it into ~/.vst3 (or /usr/lib/vst3 for everyone)
  TORRIX.lv2      the LV2 plug-in: copy it into ~/.lv2 (or /usr/lib/lv2 for everyone)
  torrix          the standalone application (ALSA or JACK): run it from anywhere
  torrix-render   gates audio files from the command line: torrix-render --help

  mkdir -p ~/.vst3 ~/.lv2 && cp -r TORRIX.vst3 ~/.vst3/ && cp -r TORRIX.lv2 ~/.lv2/

Then let your host rescan its plug-ins. Debian and Ubuntu users can install the
.deb package instead, which puts everything where every host looks.
README
tar -C "$stage" -czf "$out/$name.tar.gz" "$name"

echo "Packages in $out:"
ls -l "$out"/*.deb "$out"/*.tar.gz
