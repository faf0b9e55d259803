#!/usr/bin/env bash
# Builds the Debian packages (scripts/build-packages.sh, in build/package), installs them on this
# machine with apt-get, tries the installed game, engine and service, and removes them again.
# Installing needs root or sudo without a password; without either the packages are built and
# checked, not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/package
scripts/build-packages.sh "$build"
game_deb=$(ls "$build"/velmora_*.deb)
service_deb=$(ls "$build"/velmora-matchmaker_*.deb)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if sudo -n true 2>/dev/null; then
    SUDO="sudo"
  else
    echo "== Packages: not root and no sudo without a password: installing them is not allowed here, skipped"
    exit 0
  fi
fi

game_pid=""
service_pid=""
home=$(mktemp -d)
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -q velmora velmora-matchmaker >/dev/null 2>&1 || true
  rm -rf "$home"
}
trap cleanup EXIT

echo "== Packages: installing them with apt-get"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends \
  "./$game_deb" "./$service_deb" >"$build/apt.log" 2>&1 || { cat "$build/apt.log"; echo "Installing the packages failed"; exit 1; }
unit=/usr/lib/systemd/system/velmora-matchmaker.service
man=no
if command -v man >/dev/null; then man=yes; fi
systemd-analyze verify --man="$man" "$unit"
systemd-analyze security --offline=true "$unit" | tail -n 1

# The game: started from its installed path offscreen, on a screen of double density, its first
# windows draw pictures from velmora-dense.rcc, which only the installed data folder holds; the
# file is mapped into the process while the program runs, so /proc/PID/maps shows the window was
# drawn from the installed tree. The game has no option to quit by itself, so the check then
# ends it with SIGTERM, which Qt leaves to the default action (exit status 143).
echo "== Packages: the installed game starts and draws its first window"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 /usr/bin/velmora >"$home/game.log" 2>&1 &
game_pid=$!
drawn=""
for _ in $(seq 1 300); do
  if ! kill -0 "$game_pid" 2>/dev/null; then break; fi
  if grep -q "/usr/share/velmora/velmora-dense.rcc" "/proc/$game_pid/maps" 2>/dev/null; then drawn=1; break; fi
  sleep 0.1
done
if [ -z "$drawn" ]; then
  cat "$home/game.log"; echo "The installed game did not draw its window from /usr/share/velmora"; exit 1
fi
sleep 1
kill -0 "$game_pid" 2>/dev/null || { cat "$home/game.log"; echo "The installed game ended by itself"; exit 1; }
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 143 ] || { cat "$home/game.log"; echo "The installed game ended with status $status"; exit 1; }
echo "-- drawn from /usr/share/velmora, still running a second later, ended on SIGTERM"

echo "== Packages: the installed engine"
velmora-engine bench 5 | tail -n 3

# The service: on a free loopback port, with the installed settings file, asked for the
# caller's address; then SIGTERM must stop it with status 0.
echo "== Packages: the installed service"
/usr/sbin/velmora-matchmaker --config /etc/velmora/matchmaker.conf --listen 127.0.0.1 --port 0 \
  --relay-port 0 2>"$home/service.log" &
service_pid=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's|.*serving http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$home/service.log")
  [ -n "$port" ] && break
  kill -0 "$service_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$home/service.log"; echo "The installed service did not start"; exit 1; }
answer=$(python3 - "$port" <<'EOF'
import sys, urllib.request
url = "http://127.0.0.1:%s/html/listarusuarios.php?getip=getip" % sys.argv[1]
print(urllib.request.urlopen(url, timeout=10).read().decode())
EOF
)
[ "$answer" = "I_P##127.0.0.1" ] || { cat "$home/service.log"; echo "The installed service answered \"$answer\""; exit 1; }
kill -TERM "$service_pid"
status=0
wait "$service_pid" || status=$?
service_pid=""
[ "$status" -eq 0 ] || { cat "$home/service.log"; echo "The installed service ended with status $status on SIGTERM"; exit 1; }
echo "-- port $port answered \"$answer\" and stopped on SIGTERM"

echo "== Packages: removing them"
DEBIAN_FRONTEND=noninteractive $SUDO apt-get purge -y -q velmora velmora-matchmaker >"$build/apt.log" 2>&1 ||
  { cat "$build/apt.log"; echo "Removing the packages failed"; exit 1; }
for gone in /usr/bin/velmora /usr/sbin/velmora-matchmaker /usr/share/velmora /etc/velmora/matchmaker.conf; do
  [ ! -e "$gone" ] || { echo "$gone is still there after removing the packages"; exit 1; }
done
echo "== Packages: built, installed, tried and removed"
