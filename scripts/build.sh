#!/usr/bin/env bash
# Builds ZUVOK.vst3 and installs it into ~/.vst3.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$ZUVOK_ROOT/scripts/deps.sh"
zuvok_configure
cmake --build "$ZUVOK_BUILD" --target ZUVOK_VST3 -j "$ZUVOK_JOBS"

bundle="$ZUVOK_BUILD/ZUVOK_artefacts/Release/VST3/ZUVOK.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/ZUVOK.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/ZUVOK.vst3"
