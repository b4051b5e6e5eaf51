#!/usr/bin/env bash
# The .deb as a user meets it: its contents, then (as root) installing it, finding the
# LV2 bundle with lilv, loading the VST3 through the host test, running torrix-render
# from its installed place, and purging it without a trace. Lintian's findings are shown.
#   check_package.sh BUILD_DIR HOST_TEST_PROGRAM LV2_URI
set -euo pipefail

build_dir="$1"
host_tests="$2"
uri="$3"
out="$(mktemp -d)"
installed=false

cleanup() {
    if $installed; then
        dpkg --purge torrix > /dev/null 2>&1 || true
    fi
    rm -rf "$out"
}
trap cleanup EXIT

(cd "$build_dir" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/torrix_*.deb)"
echo "Built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

expected=(
    usr/bin/torrix
    usr/bin/torrix-render
    usr/lib/vst3/TORRIX.vst3/Contents/x86_64-linux/TORRIX.so
    usr/lib/lv2/TORRIX.lv2/manifest.ttl
    usr/lib/lv2/TORRIX.lv2/TORRIX.ttl
    usr/lib/lv2/TORRIX.lv2/TORRIX.so
    usr/lib/lv2/TORRIX.lv2/TORRIX_ui.so
    usr/share/applications/torrix.desktop
    usr/share/icons/hicolor/256x256/apps/torrix.png
    usr/share/man/man1/torrix.1.gz
    usr/share/man/man1/torrix-render.1.gz
    usr/share/doc/torrix/copyright
    usr/share/doc/torrix/README.md
)
contents="$(dpkg-deb --contents "$deb" | awk '{ print $6 }')"
for path in "${expected[@]}"; do
    grep -qx "./$path" <<< "$contents" || { echo "FAIL: the package lacks /$path"; exit 1; }
done
echo "The package holds every file where it belongs"

if command -v lintian > /dev/null; then
    echo "lintian:"
    lintian "$deb" 2>&1 | grep -v "running with root privileges" | sed 's/^/  /' || true
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "Installing needs root: the rest is skipped"
    exit 0
fi

dpkg --purge torrix > /dev/null 2>&1 || true
dpkg -i "$deb" > "$out/dpkg.log" 2>&1 || { cat "$out/dpkg.log"; exit 1; }
installed=true
for path in "${expected[@]}"; do
    [ -e "/$path" ] || { echo "FAIL: /$path was not installed"; exit 1; }
done

LV2_PATH=/usr/lib/lv2 lv2ls | grep -qx "$uri" || { echo "FAIL: lilv does not find the installed LV2 bundle"; exit 1; }
echo "lilv finds $uri in /usr/lib/lv2"

TORRIX_TEST_VST3_BUNDLE=/usr/lib/vst3/TORRIX.vst3 TORRIX_TEST_LV2_PATH=/usr/lib/lv2 \
    "$host_tests" --gtest_filter='Formats/HostedPlugin.*' --gtest_brief=1 > "$out/host.log" 2>&1 ||
    { cat "$out/host.log"; exit 1; }
echo "The installed VST3 and LV2 load and gate in the host test"

version="$(/usr/bin/torrix-render --version)"
echo "Installed: $version"

dpkg --purge torrix > "$out/dpkg.log" 2>&1 || { cat "$out/dpkg.log"; exit 1; }
installed=false
for path in "${expected[@]}" usr/lib/vst3/TORRIX.vst3 usr/lib/lv2/TORRIX.lv2 usr/share/doc/torrix; do
    [ ! -e "/$path" ] || { echo "FAIL: /$path is still there after purging"; exit 1; }
done
echo "Purging the package left nothing behind"

# And the host test really loaded the installed bundles: with them gone it cannot.
if TORRIX_TEST_VST3_BUNDLE=/usr/lib/vst3/TORRIX.vst3 "$host_tests" --gtest_filter='Formats/HostedPlugin.*VST3' \
    --gtest_brief=1 > "$out/host.log" 2>&1; then
    echo "FAIL: the host test found a VST3 where none is installed"
    exit 1
fi
