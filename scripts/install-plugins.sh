#!/usr/bin/env bash
# Installs the built VST3 and LV2 bundles where Linux hosts (Ardour, Reaper,
# Bitwig, Carla, ...) look for them: ~/.vst3 and ~/.lv2 by default.
#
#   scripts/install-plugins.sh            per-user folders
#   scripts/install-plugins.sh --system   /usr/local/lib/vst3 and /usr/local/lib/lv2 (needs root)
#
# VST3_DIR and LV2_DIR override either choice.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
artefacts="${TORRIX_BUILD_DIR:-$root/build}/TORRIX_artefacts/Release"

if [ "${1:-}" = "--system" ]; then
    vst3_dir="${VST3_DIR:-/usr/local/lib/vst3}"
    lv2_dir="${LV2_DIR:-/usr/local/lib/lv2}"
else
    vst3_dir="${VST3_DIR:-$HOME/.vst3}"
    lv2_dir="${LV2_DIR:-$HOME/.lv2}"
fi

for bundle in "$artefacts/VST3/TORRIX.vst3" "$artefacts/LV2/TORRIX.lv2"; do
    [ -d "$bundle" ] || { echo "Not built yet: $bundle (run scripts/build.sh)" >&2; exit 1; }
done

install_bundle() {
    local bundle="$1" destination="$2"
    mkdir -p "$destination"
    rm -rf "$destination/$(basename "$bundle")"
    cp -R "$bundle" "$destination/"
    echo "Installed $(basename "$bundle") in $destination"
}

install_bundle "$artefacts/VST3/TORRIX.vst3" "$vst3_dir"
install_bundle "$artefacts/LV2/TORRIX.lv2" "$lv2_dir"
