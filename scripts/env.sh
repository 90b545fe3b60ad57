# Shared settings for the build scripts (sourced).
ZUVOK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZUVOK_BUILD="${ZUVOK_BUILD:-$ZUVOK_ROOT/build}"
ZUVOK_JOBS="${ZUVOK_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ZUVOK_ROOT" CCACHE_NOHASHDIR=1

zuvok_configure() {
    cmake -S "$ZUVOK_ROOT" -B "$ZUVOK_BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
}
