#!/usr/bin/env bash
# Builds everything and runs every test; GUI tests get a private X display with a window manager.
# Extra arguments go to ctest (for example -R Editor). Prints the wall time of each stage.
set -euo pipefail
source "$(dirname "$0")/env.sh"

cleanup() { [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null; [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null; true; }
trap 'status=$?; zuvok_stage_summary "scripts/test.sh"; cleanup; exit $status' EXIT

zuvok_stage "build"
bash "$ZUVOK_ROOT/scripts/deps.sh" --tests
zuvok_configure
cmake --build "$ZUVOK_BUILD" -j "$ZUVOK_JOBS"

zuvok_stage "tests"
if [ -z "${DISPLAY:-}" ]; then
    display_number=$(( 90 + RANDOM % 400 ))
    Xvfb ":$display_number" -screen 0 2560x1440x24 -nolisten tcp >/dev/null 2>&1 &
    x_pid=$!
    export DISPLAY=":$display_number"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; [ -e "/tmp/.X11-unix/X$display_number" ] && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    # A window opened before the manager has taken the screen can die with an X BadAtom error.
    for _ in $(seq 100); do xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_WM_STATE' && break; sleep 0.1; done
fi

(cd "$ZUVOK_BUILD" && ctest --output-on-failure -j "$ZUVOK_JOBS" "$@")

# The Windows build, cross-built with MinGW-w64, and its tests under Wine (docs/windows.md);
# ZUVOK_WINDOWS=0 leaves them out.
if [ "${ZUVOK_WINDOWS:-1}" != 0 ]; then
    zuvok_stage "windows build (scripts/build-windows.sh --tests)"
    bash "$ZUVOK_ROOT/scripts/build-windows.sh" --tests
    zuvok_stage "windows tests (under Wine)"
    (cd "${ZUVOK_WINDOWS_BUILD:-$ZUVOK_ROOT/build-windows}" && ctest --output-on-failure -j "$ZUVOK_JOBS")
fi

# The sanitizer and fuzz runs take a while; ZUVOK_QUICK=1 skips them for a fast local check.
if [ "${ZUVOK_QUICK:-0}" != 1 ]; then
    zuvok_stage "reliability (scripts/reliability.sh)"
    bash "$ZUVOK_ROOT/scripts/reliability.sh"
fi
