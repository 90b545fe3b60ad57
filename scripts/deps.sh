#!/usr/bin/env bash
# Installs the Debian packages the build needs; --package adds what scripts/package.sh needs, and
# --tests what the tests need as well (a DAW among them), --windows what
# scripts/build-windows.sh needs (MinGW-w64, Wine, NSIS). Quick when they are already there.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    libasound2-dev libjack-jackd2-dev libflac-dev libvorbis-dev libogg-dev
)
for extra in "$@"; do
    case "$extra" in
        --package) packages+=(dpkg-dev lintian) ;;
        --tests) packages+=(
            dpkg-dev lintian
            libgtest-dev
            clang libclang-rt-14-dev
            xvfb xauth openbox xdotool x11-utils xsettingsd
            lilv-utils lv2-dev jalv jackd2 ardour) ;;
        --windows) packages+=(
            g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev
            wine64 wine nsis zip
            xvfb xauth openbox x11-utils) ;;
        *) echo "deps.sh: unknown option $extra" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Another package manager (unattended upgrades, a second terminal) may hold apt's or dpkg's lock:
# wait for it, up to ten minutes, saying so, rather than fail at once.
lock_wait_seconds="${ZUVOK_APT_LOCK_WAIT:-600}"
apt_waiting() {
    local started=$SECONDS said=0 log status
    log=$(mktemp)
    while true; do
        status=0
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@" 2>"$log" || status=$?
        if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock\|Unable to lock' "$log" \
            || [ $((SECONDS - started)) -ge "$lock_wait_seconds" ]; then
            cat "$log" >&2
            rm -f "$log"
            return "$status"
        fi
        if [ "$said" -eq 0 ]; then
            echo "Waiting for another package manager to finish (up to $((lock_wait_seconds / 60)) minutes): $(grep -m1 'Could not get lock' "$log" || head -n1 "$log")"
            said=1
        fi
        sleep 5
    done
}

echo "Installing: ${missing[*]}"
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
