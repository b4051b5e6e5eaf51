#!/usr/bin/env bash
# Builds the release packages into build/packages/:
#   torrix_<version>_<arch>.deb            (CPack; dependencies from dpkg-shlibdeps)
#   TORRIX-<version>-linux-<arch>.tar.gz   (the two bundles, the Standalone, torrix-render)
# The version is the one in cmake/PluginIdentity.cmake.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${TORRIX_BUILD_DIR:-$root/build}"
out="$build_dir/packages"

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
