#!/usr/bin/env bash
# Builds the Debian packages velmora and velmora-matchmaker from a Release build of the shipped
# programs only, in the folder given (build/package by default), and checks the desktop entry,
# the metainfo and the systemd unit they hold.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/package}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

echo "== Packages: Release build of the shipped programs in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$build" --target velmora velmora-engine velmora-matchmaker velmora_manual_pages
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; echo "Building the packages failed"; exit 1; }
for deb in "$build"/velmora_*.deb "$build"/velmora-matchmaker_*.deb; do
  echo "-- $deb: $(du -k "$deb" | cut -f1) KiB"
  echo "   Depends: $(dpkg-deb -f "$deb" Depends)"
done

echo "== Packages: desktop entry, metainfo and unit as packaged"
staged=$(mktemp -d)
trap 'rm -rf "$staged"' EXIT
for deb in "$build"/*.deb; do dpkg-deb -x "$deb" "$staged"; done
desktop-file-validate "$staged"/usr/share/applications/*.desktop
appstreamcli validate --no-net --explain "$staged"/usr/share/metainfo/*.metainfo.xml
# The unit alone (its program is checked once installed).
systemd-analyze security --offline=true "$staged"/usr/lib/systemd/system/velmora-matchmaker.service | tail -n 1
