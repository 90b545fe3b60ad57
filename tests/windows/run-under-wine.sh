#!/usr/bin/env bash
# Runs a cross-built Windows program (or, with --script, a shell script that drives Wine) in a Wine
# prefix of its own, made for this run and removed after, with WINEDEBUG=-all, on an Xvfb display
# with openbox of its own.
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zuvok-wine-XXXXXX")
cleanup() {
    WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64

# A display far from those other runs take, and a window manager that has taken it.
for _ in $(seq 20); do
    n=$(( 600 + RANDOM % 3000 ))
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    x_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    kill -0 "$x_pid" 2>/dev/null && break
done
export DISPLAY=":$n"
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_WM_STATE' && break; sleep 0.1; done

wineboot -i >/dev/null 2>&1
wineserver -w
if [ "$1" = --script ]; then
    shift
    bash "$@"
else
    wine "$@"
fi
