#!/usr/bin/env bash
# The Debian package as a user gets it: built from this build tree, unpacked into a scratch root,
# and the unpacked zuvok-render renders a file through the unpacked VST3 bundle.
# Usage: install-and-render.sh BUILD_DIR
set -euo pipefail
build="$1"
root_dir="$(cd "$(dirname "$0")/../.." && pwd)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"

ZUVOK_BUILD="$build" ZUVOK_PACKAGE_NO_BUILD=1 ZUVOK_PACKAGE_DIR="$scratch" bash "$root_dir/scripts/package.sh"
debs=("$scratch"/zuvok_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one zuvok_<version>_amd64.deb, found: ${debs[*]}"; exit 1; }

root="$scratch/root"
dpkg -x "${debs[0]}" "$root"
for f in usr/bin/zuvok-render usr/lib/vst3/ZUVOK.vst3/Contents/x86_64-linux/ZUVOK.so \
         usr/share/man/man1/zuvok-render.1.gz usr/share/doc/zuvok/copyright usr/share/doc/zuvok/changelog.gz; do
    [ -f "$root/$f" ] || { echo "the package has no /$f"; exit 1; }
done
if [ -d "$root/usr/lib/lv2/ZUVOK.lv2" ]; then
    [ -f "$root/usr/lib/lv2/ZUVOK.lv2/manifest.ttl" ] || { echo "the LV2 bundle has no manifest.ttl"; exit 1; }
fi
if [ -f "$root/usr/bin/zuvok" ]; then
    for f in usr/share/applications/zuvok.desktop usr/share/man/man1/zuvok.1.gz; do
        [ -f "$root/$f" ] || { echo "the package has the app but no /$f"; exit 1; }
    done
fi

render="$root/usr/bin/zuvok-render"
bundle="$root/usr/lib/vst3/ZUVOK.vst3"
"$render" --make-demo "$scratch/in.wav"
# With no --plugin, the package's own bundle beside its /usr/bin (HOME has no ~/.vst3).
"$render" --preset "ALL BUTTONS IN" "$scratch/in.wav" "$scratch/out.wav"
[ "$(head -c 4 "$scratch/out.wav")" = RIFF ] || { echo "the render wrote no WAV file"; exit 1; }
"$render" --plugin "$bundle" --list-params | grep -q '^mix' || { echo "--list-params through the installed bundle lists no mix"; exit 1; }
echo "installed package renders through its own bundle"
