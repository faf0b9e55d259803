#!/usr/bin/env bash
# Installs the Debian packages Velmora needs to build, run and test, when any is missing.
# Idempotent: with everything present it installs nothing and does not touch apt's lists.
#   scripts/setup.sh             what the game, the service and their tests need
#   scripts/setup.sh --windows   also the Windows cross compiler, wine and GoogleTest's sources,
#                                for scripts/windows-cross.sh (about 170 MB to download)
set -euo pipefail

PACKAGES=(
  # compiler and build tools
  g++ cmake ninja-build pkg-config
  # Qt 6: widgets, network, multimedia (sounds), SVG, test helpers
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  # sound playback back end for Qt Multimedia, the fonts the windows draw with, and xdg-open,
  # through which the help pages open in the desktop's browser
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-dejavu-core fonts-liberation2 xdg-utils
  # Qt's own texts (file dialogs, context menus) in Portuguese
  qt6-translations-l10n
  # asking the home router to forward the listening port: UPnP IGD and NAT-PMP
  libminiupnpc-dev libnatpmp-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz targets: clang with libFuzzer and the sanitizers' run-time libraries
  clang-14 libclang-rt-14-dev
  # the matchmaking service: HTTP server library, Redis client library, Redis (the shared store
  # and the tests' private server) and the load generator of its benchmark
  libmicrohttpd-dev libhiredis-dev redis-server wrk
  # the tests' private sound server (a null sink) and its tools for recording what it plays
  pulseaudio pulseaudio-utils
  # the Debian packages: their library dependencies (dpkg-shlibdeps, which finds programs with
  # file), and the checks of the desktop entry, the metainfo and the systemd unit
  dpkg-dev file desktop-file-utils appstream systemd
)

if [ "${1:-}" = "--windows" ]; then
  PACKAGES+=(
    # building the Windows programs (POSIX threads flavour) and running them and their tests
    g++-mingw-w64-x86-64-posix wine wine64
    # GoogleTest's sources, built for Windows inside the cross build
    googletest
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

