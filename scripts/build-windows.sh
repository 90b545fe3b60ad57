#!/usr/bin/env bash
# Cross-builds ZUVOK for 64-bit Windows with MinGW-w64 (see docs/windows.md): the VST3 bundle, the
# app ZUVOK.exe, the installer and a zip, all in build-windows/dist/. --tests builds the test
# programs that run under Wine as well (scripts/test.sh runs them).
set -euo pipefail
source "$(dirname "$0")/env.sh"
build="${ZUVOK_WINDOWS_BUILD:-$ZUVOK_ROOT/build-windows}"
targets=(ZUVOK_VST3 ZUVOK_Standalone zuvok_windows_dist)
tests=OFF
if [ "${1:-}" = --tests ]; then
    targets+=(zuvok_windows_tests)
    tests=ON
fi

bash "$ZUVOK_ROOT/scripts/deps.sh" --windows
# libpng and libjpeg, cross-built once into the build tree from Debian's sources.
bash "$ZUVOK_ROOT/scripts/windows-image-libs.sh" "$build/image-libs"

cmake -S "$ZUVOK_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ZUVOK_ROOT/cmake/windows/MinGW-w64.cmake" \
    -DZUVOK_WINDOWS_DEPS="$build/image-libs" -DZUVOK_BUILD_TESTS=$tests \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$ZUVOK_JOBS"
echo "Built in $build/dist:"
ls -l "$build/dist"
