#!/usr/bin/env bash
# Batch rendering speed: the same files rendered with --jobs 1 and --jobs 2, each run timed by
# wall clock and by CPU time (user + sys of the tool and its threads). Prints one line per run
# and the ratios measured in the same invocation.
#   bash tools/zuvok-render/batch-benchmark.sh [TOOL] [FILES] [ROUNDS]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tool="${1:-$here/build/tools/zuvok-render/zuvok-render_artefacts/Release/zuvok-render}"
files="${2:-12}"
rounds="${3:-3}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"   # the plug-in writes its factory presets under HOME
unset DISPLAY               # no X connection: only rendering is measured
mkdir -p "$HOME" "$work/in"

"$tool" --make-demo "$work/demo.wav"
for i in $(seq -w 1 "$files"); do cp "$work/demo.wav" "$work/in/take$i.wav"; done

echo "$files files of 4 s, preset ALL BUTTONS IN, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    for jobs in 1 2; do
        rm -rf "$work/out"
        /usr/bin/time -f "%e %U %S" -o "$work/time.$jobs" \
            "$tool" --preset "ALL BUTTONS IN" --jobs "$jobs" --out-dir "$work/out" "$work"/in/*.wav
        awk -v r="$round" -v j="$jobs" '{ printf "round %d  --jobs %d  wall %6.2f s  cpu %6.2f s  cpu/wall %.2f\n", r, j, $1, $2 + $3, ($2 + $3) / $1 }' "$work/time.$jobs"
    done
    paste "$work/time.1" "$work/time.2" | awk -v r="$round" \
        '{ printf "round %d  speed-up (wall, 1 job / 2 jobs) %.2fx   cpu time 2 jobs / 1 job %.2f\n", r, $1 / $4, ($5 + $6) / ($2 + $3) }'
done
