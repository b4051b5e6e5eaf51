#!/usr/bin/env bash
# The install script puts both bundles in the per-user folders, and lilv finds
# the LV2 one there as a host would.
set -euo pipefail

install_script="$1"
build_dir="$2"
uri="$3"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" TORRIX_BUILD_DIR="$build_dir" bash "$install_script"

[ -f "$home/.vst3/TORRIX.vst3/Contents/x86_64-linux/TORRIX.so" ] || { echo "FAIL: VST3 not installed"; exit 1; }
[ -f "$home/.lv2/TORRIX.lv2/manifest.ttl" ] || { echo "FAIL: LV2 not installed"; exit 1; }
HOME="$home" LV2_PATH="$home/.lv2" lv2ls | grep -qx "$uri" || { echo "FAIL: lilv does not find $uri"; exit 1; }

# Installing again replaces the bundles cleanly.
HOME="$home" TORRIX_BUILD_DIR="$build_dir" bash "$install_script" > /dev/null
echo "Install OK"
