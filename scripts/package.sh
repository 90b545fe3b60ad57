#!/usr/bin/env bash
# Builds the Debian package zuvok_<version>_amd64.deb from a Release build and checks it with
# lintian: the VST3 bundle in /usr/lib/vst3, the LV2 bundle in /usr/lib/lv2, the app and
# zuvok-render in /usr/bin, their man pages, the licence and the app's desktop entry. Formats this
# build does not have are left out; the VST3 bundle and zuvok-render must be there.
#   ZUVOK_PACKAGE_DIR   where the .deb goes (default: the build directory)
#   ZUVOK_PACKAGE_NO_BUILD=1   package what is built already (the package test)
#   ZUVOK_MAINTAINER    the package's Maintainer field
set -euo pipefail
source "$(dirname "$0")/env.sh"

out_dir="${ZUVOK_PACKAGE_DIR:-$ZUVOK_BUILD}"
maintainer="${ZUVOK_MAINTAINER:-PLIMO Audio Research <zuvok@plimo.audio>}"

if [ "${ZUVOK_PACKAGE_NO_BUILD:-0}" != 1 ]; then
    bash "$ZUVOK_ROOT/scripts/deps.sh" --package
    zuvok_configure
    cmake --build "$ZUVOK_BUILD" --target zuvok_package_inputs -j "$ZUVOK_JOBS"
fi

fail() { echo "package.sh: $*" >&2; exit 1; }
inputs="$ZUVOK_BUILD/package-inputs.sh"
[ -f "$inputs" ] || fail "$inputs is missing: configure the build first"
version= vst3= lv2= standalone= render= vst3_presets=
source "$inputs"
[ -f "${vst3:-}" ] || fail "the VST3 plug-in is not built (${vst3:-no target})"
[ -f "$render" ] || fail "zuvok-render is not built ($render)"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
root="$stage/debian/zuvok"
doc="$root/usr/share/doc/zuvok"
man="$root/usr/share/man/man1"
install -d "$root/DEBIAN" "$root/usr/bin" "$doc" "$man"

# Bundles are copied whole: .../ZUVOK.vst3/Contents/<arch>/ZUVOK.so and .../ZUVOK.lv2/ZUVOK.so.
install -d "$root/usr/lib/vst3"
cp -R "$(dirname "$(dirname "$(dirname "$vst3")")")" "$root/usr/lib/vst3/"
contents="the VST3 plug-in"
# Its factory presets where VST3 hosts look for presets shared by all users.
vst3_preset_dir="$root/usr/share/vst3/presets/PLIMO Audio Research/ZUVOK"
install -d "$vst3_preset_dir"
install -m 644 "$vst3_presets"/*.vstpreset "$vst3_preset_dir/"
if [ -n "$lv2" ] && [ -f "$lv2" ]; then
    install -d "$root/usr/lib/lv2"
    cp -R "$(dirname "$lv2")" "$root/usr/lib/lv2/"
    contents="$contents, the LV2 plug-in"
fi

install -m 755 "$render" "$root/usr/bin/zuvok-render"
gzip -9n <"$ZUVOK_ROOT/tools/zuvok-render/zuvok-render.1" >"$man/zuvok-render.1.gz"
if [ -n "$standalone" ] && [ -f "$standalone" ]; then
    install -m 755 "$standalone" "$root/usr/bin/zuvok"
    gzip -9n <"$ZUVOK_ROOT/packaging/zuvok.1" >"$man/zuvok.1.gz"
    install -D -m 644 "$ZUVOK_ROOT/packaging/zuvok.desktop" "$root/usr/share/applications/zuvok.desktop"
    contents="$contents, the standalone app zuvok"
fi

install -m 644 "$ZUVOK_ROOT/packaging/debian/copyright" "$doc/copyright"
{
    printf 'zuvok (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * Release %s, built from the project sources.\n\n' "$version"
    printf ' -- %s  %s\n' "$maintainer" "$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git -C "$ZUVOK_ROOT" log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n >"$doc/changelog.gz"

# Debian ships binaries stripped; the bundles' shared objects are plain data files to dpkg.
elfs=()
while IFS= read -r -d '' f; do
    if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ]; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$f"
        elfs+=("$f")
    fi
done < <(find "$root/usr" -type f -print0)
find "$root" -type d -exec chmod 755 {} +
find "$root/usr" -type f ! -path "$root/usr/bin/*" -exec chmod 644 {} +

# Depends: the libraries the binaries link (dpkg-shlibdeps, which wants a debian/control beside
# it), and the X libraries JUCE opens at run time for its windows, which no link records; the app
# finds JACK at run time too. Each gets the dependency its own package declares (its shlibs file).
shlibs_of() {
    local name="${1%%.so.*}" major="${1##*.so.}" entry
    entry="$(cat /var/lib/dpkg/info/*.shlibs | awk -v n="$name" -v m="$major" '$1 == n && $2 == m { $1 = $2 = ""; sub(/^  /, ""); print; exit }')"
    [ -n "$entry" ] || fail "no installed package provides $1 (run scripts/deps.sh)"
    echo "$entry"
}
printf 'Source: zuvok\n\nPackage: zuvok\nArchitecture: amd64\n' >"$stage/debian/control"
depends="$(cd "$stage" && dpkg-shlibdeps -O "${elfs[@]/#/-e}" | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || fail "dpkg-shlibdeps found no dependencies"
for so in libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrender.so.1 libXrandr.so.2; do
    depends="$depends, $(shlibs_of "$so")"
done
recommends=
[ -f "$root/usr/bin/zuvok" ] && recommends="Recommends: $(shlibs_of libjack.so.0)"

(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/md5sums"
installed_size="$(du -sk --apparent-size "$root/usr" | cut -f1)"
cat >"$root/DEBIAN/control" <<CONTROL
Package: zuvok
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
${recommends:+$recommends
}Section: sound
Priority: optional
Description: flanger, doubler and echo with a one-bit delay line
 ZUVOK is an audio effect whose delay line holds the signal as a one-bit
 adaptive delta-modulation stream. Six range buttons choose the delay (and
 can be jammed in together), a factor knob and a modulation oscillator move
 the bit clock, feedback recirculates the echo and infinite repeat freezes it.
 .
$(echo "This package holds $contents and zuvok-render, which renders audio files through the plug-in from the command line." | fold -s -w 72 | sed 's/ *$//; s/^/ /')
CONTROL

mkdir -p "$out_dir"
deb="$out_dir/zuvok_${version}_amd64.deb"
dpkg-deb --build --root-owner-group "$root" "$deb" >/dev/null
echo "Built $deb"
dpkg-deb --info "$deb" | sed -n '/^ Package:/,$p'

# No errors allowed; the tags that remain are explained in docs/packaging.md.
echo "lintian:"
lintian --fail-on error --display-info "$deb"
