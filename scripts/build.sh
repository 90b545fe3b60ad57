#!/usr/bin/env bash
# Builds ZUVOK.vst3 and installs it into ~/.vst3.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$ZUVOK_ROOT/scripts/deps.sh"
zuvok_configure
cmake --build "$ZUVOK_BUILD" --target ZUVOK_VST3 zuvok-render -j "$ZUVOK_JOBS"

bundle="$ZUVOK_BUILD/ZUVOK_artefacts/Release/VST3/ZUVOK.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/ZUVOK.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/ZUVOK.vst3"

# Hear it at once: a short generated demo through each factory preset, into demo/.
render="$ZUVOK_BUILD/tools/zuvok-render/zuvok-render_artefacts/Release/zuvok-render"
demo="$ZUVOK_ROOT/demo"
mkdir -p "$demo"
"$render" --make-demo "$demo/input.wav"
for preset in "DEFAULT" "ALL BUTTONS IN" "NO BUTTONS LIMITER"; do
    "$render" --plugin "$HOME/.vst3/ZUVOK.vst3" --preset "$preset" "$demo/input.wav" "$demo/$preset.wav"
done
echo "Rendered the demo through each factory preset into $demo/"
