# Shared settings for the build scripts (sourced).
ZUVOK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ZUVOK_BUILD="${ZUVOK_BUILD:-$ZUVOK_ROOT/build}"
ZUVOK_JOBS="${ZUVOK_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$ZUVOK_ROOT" CCACHE_NOHASHDIR=1

zuvok_configure() {
    cmake -S "$ZUVOK_ROOT" -B "$ZUVOK_BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
}

# Wall time per stage: `zuvok_stage NAME` ends the running stage and starts the next; each stage
# prints its time when it ends, and zuvok_stage_summary lists them all (run it from an EXIT trap so
# a failed stage is timed too).
zuvok_stage_times=()
zuvok_stage() {
    zuvok_stage_end
    zuvok_stage_name="$1"
    zuvok_stage_started=$SECONDS
    printf '\n==== %s\n' "$1"
}
zuvok_stage_end() {
    [ -n "${zuvok_stage_name:-}" ] || return 0
    local t=$((SECONDS - zuvok_stage_started))
    local line
    line=$(printf '%-44s %3dm%02ds' "$zuvok_stage_name" $((t / 60)) $((t % 60)))
    zuvok_stage_times+=("$line")
    printf '==== %s\n' "$line"
    zuvok_stage_name=
}
zuvok_stage_summary() {
    zuvok_stage_end
    [ ${#zuvok_stage_times[@]} -gt 0 ] || return 0
    printf '\nWall time per stage (%s):\n' "$1"
    printf '  %s\n' "${zuvok_stage_times[@]}"
    printf '  %-44s %3dm%02ds\n' "total" $((SECONDS / 60)) $((SECONDS % 60))
}
