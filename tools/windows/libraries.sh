#!/usr/bin/env bash
# Cross-builds the libraries the Windows programs link and Debian has no MinGW package of
# (libpng, libjpeg-turbo, FLAC, libebur128) from Debian's own source packages, at pinned
# versions, into PREFIX (static libraries, headers, pkg-config files). zlib comes from
# libz-mingw-w64-dev. The sources are fetched with apt through a private configuration that
# adds deb-src lines, leaving the system's apt set-up alone. A finished prefix is kept: it is
# rebuilt only when the pinned versions or this script change.
#   bash tools/windows/libraries.sh PREFIX
set -euo pipefail

prefix=${1:?usage: libraries.sh PREFIX}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
toolchain="$root/cmake/MinGW-w64-x86_64.cmake"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Source package=version, as Debian 12 has them. A version the archive has dropped (a newer
# security update replaced it) makes apt say so: move the pin to the new version.
pins=(
    libpng1.6=1.6.39-2+deb12u5
    libjpeg-turbo=1:2.1.5-2
    flac=1.4.2+ds-2
    libebur128=1.2.6-1
)

stamp="$prefix/.built"
want=$( (printf '%s\n' "${pins[@]}"; cat "$0" "$toolchain") | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
    echo "windows libraries: up to date in $prefix"
    exit 0
fi

work="$prefix.work"
rm -rf "$prefix" "$work"
mkdir -p "$prefix"/{lib/pkgconfig,include} "$work"/apt/{lists/partial,archives/partial,sources.d} "$work/src"

# A private apt: the system's binary sources turned into source ones, in folders of our own.
apt_conf="$work/apt/apt.conf"
{
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed -n 's/^Types: *deb *$/Types: deb-src/;p' "$f"
        echo
    done
} >"$work/apt/sources.d/debian-src.sources"
grep -q '^Types: deb-src' "$work/apt/sources.d/debian-src.sources" ||
    { [ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$work/apt/sources.d/debian-src.list"; }
cat >"$apt_conf" <<CONF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$work/apt/sources.d";
Dir::State::Lists "$work/apt/lists";
Dir::Cache::Archives "$work/apt/archives";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
APT::Sandbox::User "root";
CONF
echo "windows libraries: fetching Debian's sources: ${pins[*]}"
APT_CONFIG="$apt_conf" apt-get -qq update
# Each file is fetched by apt's own downloader and checked against the signed index's hash.
# Some mirrors lack a package's Debian tarball (libebur128's, say): then the upstream tarball,
# checked the same way, is built as it stands (Debian's changes to these four are packaging only).
APT_CONFIG="$apt_conf" apt-get -qq source --print-uris --only-source "${pins[@]}" |
    sed -n "s/^'\([^']*\)' \([^ ]*\) [0-9]* \(.*\)$/\1 \2 \3/p" >"$work/uris"
while read -r uri file hash; do
    if ! /usr/lib/apt/apt-helper -c "$apt_conf" download-file "$uri" "$work/src/$file" "$hash" \
        >/dev/null 2>"$work/download.log"; then
        case "$file" in
            *.debian.tar.*) echo "windows libraries: $file is missing on the mirror; building" \
                "${file%%_*}'s upstream source" ;;
            *) cat "$work/download.log" >&2; exit 1 ;;
        esac
    fi
done <"$work/uris"
for dsc in "$work"/src/*.dsc; do
    name=$(basename "$dsc" .dsc)
    if ls "$work/src/${name}".debian.tar.* >/dev/null 2>&1; then
        (cd "$work/src" && dpkg-source -q -x "$(basename "$dsc")" >"$work/dpkg-source.log" 2>&1) ||
            { cat "$work/dpkg-source.log" >&2; exit 1; }
    else
        orig=$(ls "$work"/src/"${name%%_*}"_*.orig.tar.* | head -n 1)
        mkdir -p "$work/src/${name%%_*}-upstream"
        tar -xf "$orig" -C "$work/src/${name%%_*}-upstream" --strip-components=1
    fi
done

srcdir() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

cross_cmake() {
    local name=$1 src=$2
    shift 2
    cmake -S "$src" -B "$work/build-$name" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_C_FLAGS="-O2" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 ||
        { tail -n 30 "$work/$name.log" >&2; exit 1; }
    cmake --build "$work/build-$name" -j"$jobs" >>"$work/$name.log" 2>&1 ||
        { tail -n 30 "$work/$name.log" >&2; exit 1; }
}

echo "windows libraries: libpng"
cross_cmake png "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON
cmake --install "$work/build-png" >>"$work/png.log"

echo "windows libraries: libjpeg-turbo"
# No SIMD (it needs nasm); its install step fails in a cross build, so the library and headers
# are copied.
jpeg_src=$(srcdir libjpeg-turbo)
cross_cmake jpeg "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF -DWITH_JAVA=OFF
cp "$work/build-jpeg/libjpeg.a" "$prefix/lib/"
cp "$jpeg_src"/{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} "$work/build-jpeg/jconfig.h" "$prefix/include/"
# The framework includes jpeglib.h inside a namespace of its own after windows.h, whose
# rpcndr.h makes jconfig.h skip its `boolean`; C++ allows the same typedef twice, so declare it
# there too (unsigned char, the type the library is built with).
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if !defined(__RPCNDR_H__) \|\| defined(__cplusplus)|' "$prefix/include/jconfig.h"
grep -q 'defined(__cplusplus)' "$prefix/include/jconfig.h"

echo "windows libraries: FLAC"
# Built without the stack protector, which would need libssp in every program.
cross_cmake flac "$(srcdir flac)" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
    -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
cmake --install "$work/build-flac" >>"$work/flac.log"

echo "windows libraries: libebur128"
cross_cmake ebur128 "$(srcdir libebur128)" -DBUILD_STATIC_LIBS=ON -DENABLE_TESTS=OFF
cmake --install "$work/build-ebur128" >>"$work/ebur128.log"

# FLAC's headers declare its functions as DLL imports unless told the library is static.
sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DFLAC__NO_DLL/' "$prefix/lib/pkgconfig/flac.pc"
echo "$want" >"$stamp"
rm -rf "$work"
echo "windows libraries: done in $prefix"
