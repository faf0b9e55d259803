#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice, with the fuzz targets and the
# packages between:
#  1. under ThreadSanitizer (build/tsan), with tests/tsan.supp, which names only libraries;
#  - every fuzz target for 20 s (build/fuzz, clang with libFuzzer; about 4 minutes in all, the
#    build from clean included), from a fixed seed so that a finding repeats on another machine;
#    a finding fails the run (fuzz/run.sh; longer runs without FUZZ_SEED explore afresh);
#  - scripts/package-test.sh builds the Debian packages (build/package), installs them, tries the
#    installed programs and removes them (it only builds and checks them where installing is not
#    allowed);
#  2. under AddressSanitizer and UndefinedBehaviorSanitizer (build/test).
# Before them, where mingw-w64 and wine are installed (scripts/setup.sh --windows), the rules,
# the engine and their tests are built for Windows and run under wine (build/windows).
# A private PulseAudio server with a null sink (build/audio) takes the sounds of both stages; it
# is stopped at the end, also on failure. Without it the sound-output tests say so and skip.
# Any sanitizer report fails the run. The last line printed is CTest's summary of stage 2.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

mkdir -p build
trap 'scripts/test-audio-server.sh stop build/audio' EXIT
if server=$(scripts/test-audio-server.sh start build/audio); then
  export "$server"
  echo "== Test sound server: $PULSE_SERVER (null sink velmora_null)"
else
  echo "== No test sound server could be started: the sound-output tests will skip"
fi

if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null &&
   [ -f /usr/src/googletest/CMakeLists.txt ]; then
  echo "== Windows: the rules, the engine and their tests, cross-built and run under wine"
  scripts/windows-cross.sh build/windows >build/windows-cross.log 2>&1 || {
    cat build/windows-cross.log; echo "Windows stage failed"; exit 1; }
  grep -E "bench: |tests passed|tests failed" build/windows-cross.log
else
  echo "== Windows stage skipped: mingw-w64, wine or googletest not installed (scripts/setup.sh --windows)"
fi

echo "== ThreadSanitizer: all tests"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON -DVELMORA_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build/tsan
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build/tsan --output-on-failure -j2 >build/tsan/ctest.log 2>&1 || {
    cat build/tsan/ctest.log; echo "ThreadSanitizer stage failed"; exit 1; }
grep -E "tests passed|tests failed" build/tsan/ctest.log | tail -n 1

echo "== Fuzz targets: 20 s each"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
  "${launcher[@]}" >/dev/null
cmake --build build/fuzz
FUZZ_SEED=1 fuzz/run.sh build/fuzz 20 || { echo "Fuzz stage failed"; exit 1; }

scripts/package-test.sh

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: all tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON "${launcher[@]}" >/dev/null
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
