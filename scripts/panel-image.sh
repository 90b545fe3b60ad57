#!/usr/bin/env bash
# Renders the editor at its default size into docs/zuvok-panel.png, the picture in the README.
set -euo pipefail
source "$(dirname "$0")/env.sh"

bash "$ZUVOK_ROOT/scripts/deps.sh" --tests
zuvok_configure
cmake --build "$ZUVOK_BUILD" --target zuvok_unit_tests -j "$ZUVOK_JOBS"

render=("$ZUVOK_BUILD/tests/zuvok_unit_tests" --gtest_filter=Editor.writesPicturesOfThePanelIntoTheBuildTree)
if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a "${render[@]}"
else
    "${render[@]}"
fi

mkdir -p "$ZUVOK_ROOT/docs"
cp "$ZUVOK_BUILD/tests/zuvok-editor-100.png" "$ZUVOK_ROOT/docs/zuvok-panel.png"
echo "Wrote $ZUVOK_ROOT/docs/zuvok-panel.png"
