#!/usr/bin/env bash
# Runs each fuzz target for a bounded time: fuzz/run.sh BUILD_DIR SECONDS [TARGET...] (all targets
# when none is named). Each target starts from its seeds (fuzz/corpus/NAME, only read) and the
# inputs an earlier run of it kept (BUILD_DIR/fuzz-work/NAME), with its dictionary. Any finding (a
# crash, a sanitizer report, a violated property, a time-out, a leak) fails the run; the input is
# kept as BUILD_DIR/fuzz-findings/NAME-* and the target's log as BUILD_DIR/fuzz-logs/NAME.log.
# FUZZ_SEED=N fixes libFuzzer's random seed: a run from the same inputs then tries the same
# mutations in the same order on any machine, so a short check repeats; without it each run
# explores afresh.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="$2"
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(matchmaking_queries peer_messages matchmaking_list pgn fen san saved_games_file settings uci_commands)
fi
mkdir -p "$build/fuzz-work" "$build/fuzz-findings" "$build/fuzz-logs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
failed=()
for name in "${targets[@]}"; do
  mkdir -p "$build/fuzz-work/$name"
  log="$build/fuzz-logs/$name.log"
  "$build/fuzz/fuzz-$name" ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$here/$name.dict" -artifact_prefix="$build/fuzz-findings/$name-" \
    "$build/fuzz-work/$name" "$here/corpus/$name" >"$log" 2>&1
  rc=$?
  runs=$(grep -E "^stat::number_of_executed_units" "$log" | awk '{print $2}')
  cov=$(grep -E "#[0-9]+[[:space:]]+(DONE|NEW|REDUCE|pulse)" "$log" | tail -n 1 | grep -oE "cov: [0-9]+ ft: [0-9]+")
  if [ $rc -eq 0 ]; then
    echo "fuzz-$name: ${seconds} s, ${runs:-?} inputs, ${cov:-coverage ?}, no finding"
  else
    echo "fuzz-$name: FINDING (exit $rc), see $log"
    grep -E "PROPERTY VIOLATED|ERROR: |SUMMARY: |runtime error|check:" "$log" | head -n 6
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzz findings in: ${failed[*]}"
  exit 1
fi
