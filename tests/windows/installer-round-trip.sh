#!/usr/bin/env bash
# The installer run silently under Wine (by run-under-wine.sh, in a fresh prefix): every file lands
# where it is listed, and the uninstaller removes exactly those, leaving what the user added.
#   installer-round-trip.sh DIST_DIR VERSION
set -euo pipefail
dist="$1"
version="$2"
c="$WINEPREFIX/drive_c"
fail() { echo "FAIL: $*" >&2; exit 1; }

installed=(
    "Program Files/Common Files/VST3/ZUVOK.vst3/Contents/x86_64-win/ZUVOK.vst3"
    "Program Files/Common Files/VST3/ZUVOK.vst3/Contents/Resources/moduleinfo.json"
    "ProgramData/VST3 Presets/PLIMO Audio Research/ZUVOK/DEFAULT.vstpreset"
    "ProgramData/VST3 Presets/PLIMO Audio Research/ZUVOK/ALL BUTTONS IN.vstpreset"
    "ProgramData/VST3 Presets/PLIMO Audio Research/ZUVOK/NO BUTTONS LIMITER.vstpreset"
    "Program Files/ZUVOK/ZUVOK.exe"
    "Program Files/ZUVOK/LICENSE.txt"
    "Program Files/ZUVOK/Uninstall.exe"
    "ProgramData/Microsoft/Windows/Start Menu/Programs/ZUVOK/ZUVOK.lnk"
)
folders=(
    "Program Files/Common Files/VST3/ZUVOK.vst3"
    "ProgramData/VST3 Presets/PLIMO Audio Research"
    "Program Files/ZUVOK"
    "ProgramData/Microsoft/Windows/Start Menu/Programs/ZUVOK"
)

# Present beforehand and not the installer's: must survive the uninstall.
others=(
    "Program Files/Common Files/VST3/Other.vst3/Contents/x86_64-win/Other.vst3"
    "ProgramData/VST3 Presets/PLIMO Audio Research/ZUVOK/My own.vstpreset"
)
for f in "${others[@]}"; do mkdir -p "$c/$(dirname "$f")"; echo mine >"$c/$f"; done

wine "$dist/ZUVOK-$version-windows-x64-setup.exe" /S
wineserver -w
for f in "${installed[@]}"; do [ -f "$c/$f" ] || fail "not installed: C:/$f"; done
cmp -s "$c/${installed[0]}" "$dist/../dist-stage/ZUVOK.vst3/Contents/x86_64-win/ZUVOK.vst3" || fail "the installed module differs from the built one"
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUVOK' /v DisplayVersion 2>/dev/null | grep -q "$version" \
    || fail "no uninstall entry for $version"
echo "installed: ${#installed[@]} files"

# NSIS's uninstaller copies itself away and returns at once; wineserver -w waits for the copy.
wine "C:/Program Files/ZUVOK/Uninstall.exe" /S
wineserver -w
for f in "${installed[@]}"; do [ ! -e "$c/$f" ] || fail "left after uninstalling: C:/$f"; done
for d in "${folders[@]}"; do
    case "$d" in "ProgramData/VST3 Presets/PLIMO Audio Research") continue ;; esac
    [ ! -e "$c/$d" ] || fail "folder left after uninstalling: C:/$d"
done
for f in "${others[@]}"; do [ "$(cat "$c/$f" 2>/dev/null)" = mine ] || fail "removed what it had not installed: C:/$f"; done
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUVOK' >/dev/null 2>&1 && fail "uninstall entry left"
echo "uninstalled: every installed file removed, the user's own files kept"
