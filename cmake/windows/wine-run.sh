#!/usr/bin/env bash
# Runs a cross-built program under Wine in a prefix of its own (ZUVOK_WINEPREFIX, else one beside
# the build tree), quietly, with no display needed unless the program opens windows.
set -euo pipefail
export WINEPREFIX="${ZUVOK_WINEPREFIX:-${TMPDIR:-/tmp}/zuvok-wine-$(id -u)}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" 
exec wine "$@"
