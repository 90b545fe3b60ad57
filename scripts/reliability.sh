#!/usr/bin/env bash
# Bounded reliability runs: the unit and host tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# the three-thread test under ThreadSanitizer, and each fuzz target for a bounded time. Each tree
# builds only what its run needs. Prints the wall time of each stage.
# Expects a display for the GUI tests (scripts/test.sh provides one).
set -euo pipefail
source "$(dirname "$0")/env.sh"
trap 'status=$?; zuvok_stage_summary "scripts/reliability.sh"; exit $status' EXIT

fuzz_seconds="${ZUVOK_FUZZ_SECONDS:-60}"
jobs="$ZUVOK_JOBS"

zuvok_stage "AddressSanitizer + UndefinedBehaviorSanitizer: build"
asan="$ZUVOK_ROOT/build-asan"
cmake -S "$ZUVOK_ROOT" -B "$asan" -DCMAKE_BUILD_TYPE=Release -DZUVOK_SANITIZE=address,undefined >/dev/null
cmake --build "$asan" -j "$jobs" --target zuvok_unit_tests zuvok_concurrency_tests zuvok_host_tests

zuvok_stage "AddressSanitizer + UndefinedBehaviorSanitizer: unit and host tests"
(cd "$asan" && ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" LSAN_OPTIONS="suppressions=$ZUVOK_ROOT/tests/lsan.supp" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --output-on-failure -j "$jobs")

zuvok_stage "ThreadSanitizer: build the three-thread test"
tsan="$ZUVOK_ROOT/build-tsan"
cmake -S "$ZUVOK_ROOT" -B "$tsan" -DCMAKE_BUILD_TYPE=Release -DZUVOK_SANITIZE=thread >/dev/null
cmake --build "$tsan" -j "$jobs" --target zuvok_concurrency_tests

zuvok_stage "ThreadSanitizer: audio, host and message threads at once"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" "$tsan/tests/zuvok_concurrency_tests"

zuvok_stage "libFuzzer: build the fuzz targets"
fuzz="$ZUVOK_ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$ZUVOK_ROOT" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVOK_FUZZ=ON >/dev/null
cmake --build "$fuzz" -j "$jobs" --target zuvok_fuzz_state zuvok_fuzz_preset zuvok_fuzz_lv2state zuvok_fuzz_lv2events zuvok_fuzz_lv2ports zuvok_fuzz_lv2uiscale zuvok_fuzz_settings zuvok_fuzz_render_args

zuvok_stage "libFuzzer: state blocks, preset files, LV2 state texts, LV2 events and control ports, the desktop scale of the LV2 panel, settings files and the renderer's command line, ${fuzz_seconds} s each"
fuzz_targets=(state preset lv2state lv2events lv2ports lv2uiscale settings render_args)
for target in "${fuzz_targets[@]}"; do
    corpus="$fuzz/corpus-$target"
    mkdir -p "$corpus"
    log="$fuzz/fuzz-$target.log"
    status=0
    # Undefined behaviour ends the run like a crash does.
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" "$fuzz/fuzz/zuvok_fuzz_$target" "$corpus" "$ZUVOK_ROOT/fuzz/corpus/$target" \
        -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$fuzz/" >"$log" 2>&1 || status=$?
    grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    if [ "$status" -ne 0 ]; then
        # The report from its first line, with the stack, then the input that caused it.
        first=$(grep -n -m1 -E 'ERROR: |runtime error|deadly signal|ALARM|out-of-memory' "$log" | cut -d: -f1 || true)
        sed -n "${first:-1},+45p" "$log" | grep -v -E 'in fuzzer::|in main |__libc_start|in _start ' || true
        grep -E '^(Base64:|artifact_prefix)' "$log" || true
        echo "fuzz target $target failed"
        exit 1
    fi
done

zuvok_stage_end
echo
# The sanitizer run, the thread run and each fuzz target.
echo "reliability: $((2 + ${#fuzz_targets[@]})) passed, 0 failed"
