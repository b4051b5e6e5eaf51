#!/usr/bin/env bash
# Builds, for Windows x64 with MinGW-w64, the libraries Debian's JUCE takes from the
# system instead of bundling them (libpng, libjpeg-turbo, FLAC, Ogg, Vorbis; zlib
# comes as a Debian package), libsndfile with its codecs (Opus, mpg123, LAME) for
# torrix-render, and GoogleTest for the tests: static, from Debian's
# own source packages, into PREFIX. Each is built once; a stamp names the source
# version, so a newer Debian source is rebuilt. Needs deb-src entries (set up by
# scripts/install-deps.sh --windows).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
sources="$prefix/src"
mkdir -p "$sources" "$prefix/stamps"
export TORRIX_WINDOWS_DEPS="$prefix"
# pkg-config finds the libraries built here, never the build machine's.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"

# configure_and_install NAME SOURCE_DIR CMAKE_OPTIONS...
configure_and_install() {
    local name="$1" source_dir="$2"
    shift 2
    rm -rf "${sources:?}/build-$name" # nothing cached from an earlier attempt
    cmake -S "$source_dir" -B "$sources/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/WindowsToolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW \
        "$@" > "$sources/build-$name.log" 2>&1 || { tail -30 "$sources/build-$name.log"; exit 1; }
    cmake --build "$sources/build-$name" --target install >> "$sources/build-$name.log" 2>&1 ||
        { tail -30 "$sources/build-$name.log"; exit 1; }
}

# fetch_debian SOURCE_PACKAGE: unpacks (with Debian's patches) the newest source
# Debian has into $sources/SOURCE_PACKAGE and sets `stamp`, the file that marks it
# built; fails (returns 1) when that version is built already.
fetch_debian() {
    local package="$1"
    local version
    version="$(apt-cache showsrc "$package" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1)"
    [ -n "$version" ] || { echo "no Debian source for $package: run scripts/install-deps.sh --windows"; exit 1; }
    stamp="$prefix/stamps/$package-$version"
    [ ! -f "$stamp" ] || return 1

    echo "Building $package $version for Windows"
    rm -rf "${sources:?}/$package" "$sources/$package"_*
    (cd "$sources" && apt-get source -qq --download-only "$package=$version" > /dev/null 2>&1)
    dpkg-source --no-check -x "$sources/${package}_${version#*:}.dsc" "$sources/$package" > /dev/null
}

# from_debian SOURCE_PACKAGE CMAKE_OPTIONS...: builds a CMake project's newest
# Debian source, unless that is built already.
from_debian() {
    local package="$1"
    shift
    fetch_debian "$package" || return 0
    configure_and_install "$package" "$sources/$package" "$@"
    touch "$stamp"
}

from_debian libogg -DINSTALL_DOCS=OFF
from_debian libvorbis
from_debian flac -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF -DWITH_OGG=OFF
from_debian libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DZLIB_ROOT=/usr/x86_64-w64-mingw32
from_debian libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# from_debian_autotools SOURCE_PACKAGE CONFIGURE_OPTIONS...: the same for a
# project built with its configure script.
from_debian_autotools() {
    local package="$1"
    shift
    fetch_debian "$package" || return 0
    (cd "$sources/$package" && ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared \
        --enable-static "$@" > "$sources/build-$package.log" 2>&1 &&
        make -j"$(nproc)" install >> "$sources/build-$package.log" 2>&1) ||
        { tail -30 "$sources/build-$package.log"; exit 1; }
    touch "$stamp"
}

# torrix-render's audio files: libsndfile with every codec Debian's build has.
from_debian_autotools opus --disable-doc --disable-extra-programs --disable-stack-protector
from_debian_autotools mpg123 --disable-components --enable-libmpg123 --with-default-audio=dummy \
    --disable-network --with-cpu=generic_dither
from_debian_autotools lame --disable-frontend --disable-decoder --disable-gtktest
from_debian libsndfile -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
    -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DINSTALL_MANPAGES=OFF -DCMAKE_C_FLAGS=-DFLAC__NO_DLL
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
