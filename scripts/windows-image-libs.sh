#!/usr/bin/env bash
# Cross-builds libpng and libjpeg as static MinGW-w64 libraries from Debian's source packages into
# PREFIX (Debian's JUCE leaves its bundled copies out, and Debian has no MinGW builds of them).
# Quick when PREFIX already holds both.
set -euo pipefail
prefix="$1"
work="$prefix/src"
host=x86_64-w64-mingw32
[ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/jpegint.h" ] && exit 0

# apt-get source needs a deb-src entry for bookworm's main suite.
if ! grep -rqs "^Types:.*deb-src" /etc/apt/sources.list.d/ && ! grep -qs "^deb-src" /etc/apt/sources.list; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/zuvok-deb-src.sources >/dev/null
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
fi

rm -rf "$work"
mkdir -p "$work"
cd "$work"
apt-get source -qq --download-only libpng1.6 libjpeg-turbo >/dev/null
for dsc in *.dsc; do dpkg-source -x --no-check "$dsc" >/dev/null; done

zlib=/usr/$host
(cd libpng1.6-*/ && ./configure -q --host=$host --prefix="$prefix" --enable-static --disable-shared \
    CPPFLAGS="-I$zlib/include" LDFLAGS="-L$zlib/lib" && make -s -j2 install) >/dev/null 2>&1

# No SIMD: that needs nasm, and JUCE only decodes the odd JPEG.
cmake -S libjpeg-turbo-*/ -B jpeg-build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
    -DCMAKE_C_COMPILER=$host-gcc-posix -DCMAKE_RC_COMPILER=$host-windres \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build jpeg-build -j2 --target install >/dev/null
# JUCE's loader reads the library's internal header too.
cp libjpeg-turbo-*/jpegint.h "$prefix/include/"
rm -rf "$work"
