#!/usr/bin/env bash
# Load run of velmora-matchmaker with wrk on loopback (a benchmark, not a test): list queries
# per second, p50/p99 latency and resident memory at 50 and at 1,000 connections, with the
# list in memory and on Redis. The run is bounded: DURATION seconds per step (default 10).
#
#   bench/matchmaker-load.sh            # both stores
#   STORES=memory bench/matchmaker-load.sh
#
# One address (127.0.0.1) makes every request here, so the per-address limits are switched off
# for the run (--rate-limit 0 --per-address-connections 0); everything else, including the
# request log (to a file), stays as in production. The relay listens on a free port, so that a
# service already running on this machine does not stop the run. 20 other players wait on the list, so every
# answer carries 20 entries.
#
# wrk runs on one thread (WRK_THREADS): one thread sends 50,000 queries a second and more, and
# on a machine with two processors two wrk threads would want both of them, so the latency
# measured would mostly be wrk's own and the service's waits for a processor. THREADS sets the
# service's workers (default: the service's own).
set -euo pipefail
cd "$(dirname "$0")/.."
DURATION=${DURATION:-10}
STORES=${STORES:-"memory redis"}
THREADS=${THREADS:-}
WRK_THREADS=${WRK_THREADS:-1}

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build build/release --target velmora-matchmaker >/dev/null
BIN=build/release/bin/velmora-matchmaker
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
wait_port() { for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

printf '%-7s %6s %10s %9s %9s %10s %11s %11s %11s\n' store conns 'req/s' p50 p99 'cpu us/req' 'RSS before' 'RSS after' 'RSS rested'
for store in $STORES; do
  extra=()
  if [ "$store" = redis ]; then
    rport=$(free_port)
    redis-server --port "$rport" --bind 127.0.0.1 --save '' --appendonly no --daemonize no \
      --loglevel warning >"$work/redis.log" 2>&1 &
    rpid=$!; pids+=("$rpid")
    wait_port "$rport"
    extra=(--store redis --redis-port "$rport")
  fi
  port=$(free_port)
  "$BIN" --port "$port" --relay-port "$(free_port)" ${THREADS:+--threads "$THREADS"} --rate-limit 0 \
    --per-address-connections 0 \
    --max-connections 4096 --log "$work/requests-$store.log" "${extra[@]}" 2>"$work/service.err" &
  spid=$!; pids+=("$spid")
  wait_port "$port"
  base="http://127.0.0.1:$port/html/listarusuarios.php"
  for i in $(seq 1 20); do
    curl -s -H "X-Real-IP: 10.0.1.$i" \
      "$base?NomeUsuario=Jogador$i&prog=Velmora&Acao=Adicionar&versao=5.8.6&p=2001&compatibilidade=2" >/dev/null
  done
  url="$base?NomeUsuario=Bench&prog=Velmora&Acao=&versao=5.8.6&p=2001&compatibilidade=2"
  body=$(curl -s "$url")
  entries=$(grep -o '\*\*!!' <<<"$body" | wc -l)
  [ "$entries" -eq 21 ] || { echo "unexpected list answer: $body" >&2; exit 1; }
  # The second run at 1,000 shows whether memory keeps growing from run to run.
  for conns in 50 1000 1000; do
    before=$(rss_kb "$spid"); ticks0=$(cpu_ticks "$spid")
    wrk -t"$WRK_THREADS" -c"$conns" -d"${DURATION}s" --latency "$url" >"$work/wrk.txt"
    after=$(rss_kb "$spid"); ticks1=$(cpu_ticks "$spid")
    sleep 3
    rested=$(rss_kb "$spid")
    rps=$(awk '/^Requests\/sec/ {print $2}' "$work/wrk.txt")
    p50=$(awk '$1=="50%" {print $2}' "$work/wrk.txt")
    p99=$(awk '$1=="99%" {print $2}' "$work/wrk.txt")
    errors=$(grep -E 'Non-2xx|Socket errors' "$work/wrk.txt" || true)
    total=$(awk '/requests in/ {print $1}' "$work/wrk.txt")
    cpu=$(awk -v t=$((ticks1 - ticks0)) -v n="$total" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.1f", t * 1e6 / hz / n}')
    printf '%-7s %6s %10s %9s %9s %10s %8s KB %8s KB %8s KB %s\n' "$store" "$conns" "$rps" "$p50" "$p99" "$cpu" \
      "$before" "$after" "$rested" "$errors"
  done
  lines=$(wc -l <"$work/requests-$store.log")
  echo "  ($store: $lines request log lines)"
  kill "$spid"; wait "$spid" 2>/dev/null || true
  if [ "$store" = redis ]; then kill "$rpid"; wait "$rpid" 2>/dev/null || true; fi
done
