#!/usr/bin/env bash
# Builds the half of Velmora that needs no Qt for Windows (the rules, the engine, velmora-engine.exe,
# the platform layer and their tests) with mingw-w64, runs the tests under wine, and checks that
# velmora-engine.exe answers a UCI session and gives the same bench signature as the Linux build.
#   scripts/windows-cross.sh [BUILD_DIR]     (default build/windows)
# Needs Debian's g++-mingw-w64-x86-64-posix, wine, wine64 and googletest
# (scripts/setup.sh --windows installs them). Exits 0 on success, non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

echo "== Windows cross build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVELMORA_QT=OFF -DVELMORA_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build"
run="$build/wine-run"
engine="$build/bin/velmora-engine.exe"

# One wine server for the whole stage: every program below starts in the running prefix.
export WINEPREFIX="$PWD/$build/wine-prefix" WINEDEBUG=-all
"$run" cmd /c exit 0
wineserver -p 2>/dev/null || true  # one may be running already
trap 'wineserver -k 2>/dev/null || true' EXIT

echo "== The engine answers a UCI session under wine"
session=$(printf 'uci\nisready\nposition startpos moves e2e4\ngo depth 3\n' | "$run" "$engine" | tr -d '\r')
for line in "id name Velmora" uciok readyok "info depth 1 " "bestmove "; do
  if ! grep -q "$line" <<<"$session"; then
    printf '%s\n' "$session"; echo "velmora-engine.exe did not answer \"$line\""; exit 1
  fi
done
grep "^bestmove" <<<"$session"

echo "== bench signature"
windows_nodes=$("$run" "$engine" bench | tr -d '\r' | sed -n 's/^Total nodes *: *//p')
echo "velmora-engine.exe bench: $windows_nodes nodes"
linux_engine=""
for b in build/release build/test build/tsan; do
  if [ -x "$b/bin/velmora-engine" ]; then linux_engine="$b/bin/velmora-engine"; break; fi
done
if [ -n "$linux_engine" ]; then
  linux_nodes=$("$linux_engine" bench | sed -n 's/^Total nodes *: *//p')
  echo "$linux_engine bench: $linux_nodes nodes"
  if [ "$windows_nodes" != "$linux_nodes" ]; then echo "bench signatures differ"; exit 1; fi
else
  echo "(no Linux velmora-engine built yet: the engine tests below check the signature at depth 3)"
fi

echo "== Tests under wine"
ctest --test-dir "$build" --output-on-failure -j2
