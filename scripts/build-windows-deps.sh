#!/usr/bin/env bash
# Builds, for Windows x64 with MinGW-w64, the libraries Debian's JUCE takes from the
# system instead of bundling them (libpng, libjpeg-turbo, FLAC, Ogg, Vorbis; zlib
# comes as a Debian package), and GoogleTest for the tests: static, from Debian's
# own source packages, into PREFIX. Each is built once; a stamp names the source
# version, so a newer Debian source is rebuilt. Needs deb-src entries (set up by
# scripts/install-deps.sh --windows).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
sources="$prefix/src"
mkdir -p "$sources" "$prefix/stamps"
export TORRIX_WINDOWS_DEPS="$prefix"

# configure_and_install NAME SOURCE_DIR CMAKE_OPTIONS...
configure_and_install() {
    local name="$1" source_dir="$2"
    shift 2
    cmake -S "$source_dir" -B "$sources/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW \
        "$@" > "$sources/build-$name.log" 2>&1 || { tail -30 "$sources/build-$name.log"; exit 1; }
    cmake --build "$sources/build-$name" --target install >> "$sources/build-$name.log" 2>&1 ||
        { tail -30 "$sources/build-$name.log"; exit 1; }
}

# from_debian SOURCE_PACKAGE CMAKE_OPTIONS...: fetches, unpacks (with Debian's
# patches) and builds the newest source Debian has, unless that is built already.
from_debian() {
    local package="$1"
    shift
    local version
    version="$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)"
    [ -n "$version" ] || { echo "no Debian source for $package: run scripts/install-deps.sh --windows"; exit 1; }
    local stamp="$prefix/stamps/$package-$version"
    if [ -f "$stamp" ]; then
        return
    fi

    echo "Building $package $version for Windows"
    rm -rf "${sources:?}/$package" "$sources/$package"_*
    (cd "$sources" && apt-get source -qq --download-only "$package=$version" > /dev/null 2>&1)
    dpkg-source --no-check -x "$sources/${package}_${version#*:}.dsc" "$sources/$package" > /dev/null
    configure_and_install "$package" "$sources/$package" "$@"
    touch "$stamp"
}

from_debian libogg -DINSTALL_DOCS=OFF
from_debian libvorbis
from_debian flac -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF -DWITH_OGG=OFF
from_debian libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DZLIB_ROOT=/usr/x86_64-w64-mingw32
from_debian libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# The framework's JPEG reader uses libjpeg's internal header too, and includes
# jpeglib.h inside a namespace of its own, where `boolean` must be declared even
# when Windows' rpcndr.h has declared its own (the same unsigned char) globally.
cp "$sources/libjpeg-turbo/jpegint.h" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* declared in the including namespace, rpcndr.h or not */|' \
    "$prefix/include/jconfig.h"

gtest_stamp="$prefix/stamps/googletest-$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo system)"
if [ ! -f "$gtest_stamp" ]; then
    echo "Building GoogleTest for Windows"
    configure_and_install googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON
    touch "$gtest_stamp"
fi

echo "Windows libraries are in $prefix"
