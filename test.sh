#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#  1. the engine-thread and board tests under ThreadSanitizer (build/tsan);
#  2. everything under AddressSanitizer and UndefinedBehaviorSanitizer (build/test).
# Any sanitizer report fails the run. The last line printed is CTest's summary of stage 2.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen

echo "== ThreadSanitizer: engine thread and board"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/tsan --target worker_tests board_tests
TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/board/tsan-qt.supp" \
  ctest --test-dir build/tsan -L threads --output-on-failure -j2 >build/tsan/ctest.log 2>&1 || {
    cat build/tsan/ctest.log; echo "ThreadSanitizer stage failed"; exit 1; }
grep -E "tests passed|tests failed" build/tsan/ctest.log | tail -n 1

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: all tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON >/dev/null
cmake --build build/test
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
log=build/test/ctest.log
set +e
ctest --test-dir build/test --output-on-failure -j2 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
grep -E "tests passed|tests failed" "$log" | tail -n 1
exit "$rc"
