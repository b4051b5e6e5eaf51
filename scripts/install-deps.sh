#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing TORRIX needs; with
# --windows, also the MinGW-w64 cross compiler, Wine and Debian's source-package
# entries that the Windows build takes its libraries from.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

windows=false
[ "${1:-}" = "--windows" ] && windows=true

packages=(
    build-essential cmake ninja-build ccache pkg-config clang clang-format libclang-rt-14-dev
    juce-modules-source juce-tools
    libsndfile1-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libjack-jackd2-dev liblilv-dev lv2-dev jackd2 libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libgl-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth x11-utils openbox libxtst-dev lilv-utils lv2file jalv
    pipewire pipewire-bin wireplumber dbus sordi librsvg2-bin imagemagick sox espeak-ng
    dpkg-dev lintian
)
if $windows; then
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 zip unzip)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

# Debian's sources, for the libraries the Windows build makes from them.
deb_src=/etc/apt/sources.list.d/torrix-deb-src.sources
needs_update=false
if $windows && [ ! -f "$deb_src" ]; then
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${sudo_cmd[@]}" tee "$deb_src" > /dev/null
    needs_update=true
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    if $needs_update; then
        "${sudo_cmd[@]}" apt-get update -qq
    fi
    echo "All build and test packages are installed."
    exit 0
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
