#!/usr/bin/env python3
"""How fast two players find each other through the matchmaking service (a benchmark, not a test).

Starts the real service on loopback with its reachability check and relay, then plays pairs of
headless players that search the way the game's "Jogar on-line" window does with a service that
gives the pause hint (list queries paced by "@@Pausa", the listed players dialled in turn with
6 s each, asking again meanwhile, relay seats taken at once and watched while waiting). For each
pair the first player starts, its partner arrives DELAY seconds later, and the time from the
partner's start until both are in the game is recorded.

A player nobody can reach listens on a port whose accept queue is full, so that connections to
it (the service's check, the other player's attempts) hang as they do behind a router that drops
them. Other waiting players (OTHERS, 0 and 100) are registrations of older games (no check, no
relay) on such ports, refreshed every minute: a player who dials them waits the full 6 s.

    bench/pairing.py                       # PAIRS=10 pairs of each kind, with 0 and 100 others
    PAIRS=20 OTHERS=100 bench/pairing.py   # only with 100 others
    MATCHMAKER=build/release/bin/velmora-matchmaker bench/pairing.py

All players come from 127.0.0.1, so the service runs with its per-address limits raised
(--entries-per-address, --per-address-connections 0, --relay-pairs-per-address) and without
its request rate limit.

Prints, for each kind of pair, the times sorted, their 95th percentile, and the seats that the
service handed out and nobody used (from its log).
"""
import os
import select
import socket
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAIRS = int(os.environ.get("PAIRS", "10"))
DELAY = float(os.environ.get("DELAY", "3"))
OTHERS = [int(os.environ["OTHERS"])] if "OTHERS" in os.environ else [0, 100]
DIAL_S = 6.0
RELAYED = [0]


def matchmaker():
    if "MATCHMAKER" in os.environ:
        return os.environ["MATCHMAKER"]
    for build in ("release", "test"):
        path = os.path.join(ROOT, "build", build, "bin", "velmora-matchmaker")
        if os.path.exists(path):
            return path
    sys.exit("velmora-matchmaker not built (set MATCHMAKER)")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class BlockedPort:
    """A port whose connections hang: listening with a full accept queue, never accepting."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(0)
        self.port = self.listener.getsockname()[1]
        self.fillers = []
        for _ in range(2):
            f = socket.socket()
            f.setblocking(False)
            f.connect_ex(("127.0.0.1", self.port))
            self.fillers.append(f)
        time.sleep(0.05)

    def close(self):
        for s in self.fillers + [self.listener]:
            s.close()


class Service:
    def __init__(self, base, log):
        self.base, self.log = base, log

    def query(self, **fields):
        q = urllib.parse.urlencode(fields, quote_via=urllib.parse.quote)
        with urllib.request.urlopen(f"{self.base}/html/listarusuarios.php?{q}", timeout=6) as r:
            return r.read().decode("latin-1")

    def list(self, nick, action, port, old=False):
        extra = {} if old else {"relay": "1", "pausa": "1"}
        return self.query(NomeUsuario=nick, prog="Velmora", Acao=action, versao="5.8.6", p=str(port),
                          compatibilidade="2", **extra)


def fields(answer):
    return answer.split("**")


def hint(answer):
    for f in fields(answer):
        if f.startswith("@@Pausa:") and f[8:].isdigit():
            return int(f[8:])
    return 0


def seat(answer):
    last = fields(answer)[-1]
    if not last.startswith("@@Ponte:"):
        return None
    role, token, port, host = last[8:].split(":", 3)
    return role, token, int(port), host


def candidates(answer):
    f = fields(answer)
    own, out = f[0], []
    for x in f[1:]:
        if x.startswith("!!") and x[2:] != own and (not out or out[-1] != x[2:]):
            out.append(x[2:])
    return out


class Player:
    def __init__(self, service, nick, reachable):
        self.service, self.nick, self.reachable = service, nick, reachable
        self.in_game = threading.Event()
        self.stop = threading.Event()
        self.how = ""
        if reachable:
            self.listener = socket.socket()
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(16)
            self.port = self.listener.getsockname()[1]
            threading.Thread(target=self.accept, daemon=True).start()
        else:
            self.blocked = BlockedPort()
            self.port = self.blocked.port

    def accept(self):
        self.listener.settimeout(0.2)
        while not self.stop.is_set():
            try:
                c, _ = self.listener.accept()
            except OSError:
                continue
            c.settimeout(3)
            try:
                said = c.recv(64)
            except OSError:
                said = b""
            if said.startswith(b"Na espera?"):
                c.sendall(b"To na espera")
            elif said.startswith(b"Nick:"):
                self.game("direct")
            c.close()

    def game(self, how):
        if not self.in_game.is_set():
            self.how = how
            self.in_game.set()

    def ask(self, action):
        try:
            return self.service.list(self.nick, action, self.port)
        except OSError:
            return ""

    def search(self):
        self.started = time.monotonic()
        action, pace, asked, tried_seats = "Adicionar", 2, 0.0, set()

        def refresh():
            nonlocal asked, pace
            asked = time.monotonic()
            a = self.ask("")
            pace = hint(a) or pace
            return a

        asked = time.monotonic()
        answer = self.ask(action)
        while not self.stop.is_set() and not self.in_game.is_set():
            pace = hint(answer) or pace
            s = seat(answer)
            if s and s[1] not in tried_seats:
                tried_seats.add(s[1])
                self.relay(s, refresh, lambda: time.monotonic() - asked >= pace)
                if self.in_game.is_set():
                    break
            queue, tried = candidates(answer), []
            if not queue:
                self.stop.wait(pace)
            while queue and not self.in_game.is_set() and not self.stop.is_set():
                entry = queue.pop(0)
                tried.append(entry)
                host, port = entry.rsplit(":", 1)
                c = socket.socket()
                c.setblocking(False)
                c.connect_ex((host, int(port)))
                t0 = time.monotonic()
                while time.monotonic() - t0 < DIAL_S and not self.in_game.is_set():
                    _, w, _ = select.select([], [c], [], 0.025)
                    if w:
                        if c.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0:
                            c.setblocking(True)
                            c.sendall(f"Nick:{self.nick}|||5|||A".encode())
                            self.game("direct")
                        break
                    if time.monotonic() - asked >= pace:
                        nxt = queue[0] if queue else None
                        a = refresh()
                        s = seat(a)
                        if s and s[1] not in tried_seats:
                            tried_seats.add(s[1])
                            c.close()
                            self.relay(s, refresh, lambda: time.monotonic() - asked >= pace)
                            break
                        queue[:] = [e for e in candidates(a) if e not in tried]
                        if queue and queue[0] != nxt:
                            break
                c.close()
                time.sleep(0.5)
            if self.in_game.is_set():
                break
            answer = refresh()
        if self.in_game.is_set():
            try:
                self.service.query(NomeUsuario=self.nick, prog="Velmora", Acao="Deletar_Conectado", wPlayer="")
            except OSError:
                pass

    def relay(self, s, refresh, due):
        role, token, port, host = s
        r = socket.create_connection((host, port), timeout=5)
        r.sendall(token.encode() + b"\n")
        r.settimeout(0.05)
        got = b""
        try:
            while not self.stop.is_set():
                try:
                    chunk = r.recv(16)
                    if not chunk:
                        return  # the seat was lost
                    got += chunk
                    if got.startswith(b"OK\n"):
                        if role == "Cliente":
                            r.sendall(f"Nick:{self.nick}|||5|||A".encode())
                        self.game("relay")
                        return
                except socket.timeout:
                    pass
                if due():
                    a = refresh()
                    now = seat(a)
                    if a and (not now or now[1] != token):
                        return  # the other player gave up the pairing
        finally:
            self.relay_socket = r

    def close(self):
        self.stop.set()
        if self.reachable:
            self.listener.close()
        else:
            self.blocked.close()


def start_service():
    port, relay = free_port(), free_port()
    log = os.path.join("/tmp", f"velmora-pairing-bench-{os.getpid()}.log")
    proc = subprocess.Popen(
        [matchmaker(), "--port", str(port), "--relay-port", str(relay), "--relay-host", "127.0.0.1",
         "--rate-limit", "0", "--probe", "announced", "--relay-pairs-per-address", "100000",
         "--relay-max-pairs", "100000", "--entries-per-address", "100000", "--per-address-connections", "0",
         "--log", log],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    line = proc.stderr.readline()
    if "serving" not in line:
        proc.kill()
        sys.exit("the service did not start: " + line)
    return proc, Service(f"http://127.0.0.1:{port}", log)


def keep_others(service, count, stop):
    ports = [BlockedPort() for _ in range(count)]
    first = True
    while not stop.is_set():
        for i, p in enumerate(ports):
            service.list(f"Outro{i}", "Adicionar" if first else "", p.port, old=True)
        first = False
        stop.wait(60)
    for p in ports:
        p.close()


def run_pair(service, n, first_reachable, second_reachable):
    a = Player(service, f"A{n}", first_reachable)
    b = Player(service, f"B{n}", second_reachable)
    ta = threading.Thread(target=a.search)
    tb = threading.Thread(target=b.search)
    ta.start()
    time.sleep(DELAY)
    tb.start()
    ok = a.in_game.wait(60) and b.in_game.wait(60)
    elapsed = time.monotonic() - b.started if ok else float("inf")
    for p in (a, b):
        p.close()
    ta.join()
    tb.join()
    return elapsed, a.how + "/" + b.how


def main():
    proc, service = start_service()
    kinds = [("reachable first, blocked partner", True, False), ("blocked first, reachable partner", False, True),
             ("both blocked (relay)", False, False)]
    try:
        for others in OTHERS:
            stop = threading.Event()
            keeper = threading.Thread(target=keep_others, args=(service, others, stop), daemon=True)
            keeper.start()
            time.sleep(1 + others * 0.02)
            relayed = 0
            for title, fr, sr in kinds:
                times, hows = [], {}
                for n in range(PAIRS):
                    t, how = run_pair(service, f"{others}x{len(title)}x{n}", fr, sr)
                    times.append(t)
                    hows[how] = hows.get(how, 0) + 1
                    relayed += how == "relay/relay"
                times.sort()
                p95 = times[max(0, int(round(0.95 * len(times))) - 1)]
                print(f"others={others:3d}  {title:34s} p95={p95:6.2f}s  max={times[-1]:6.2f}s  "
                      f"times={' '.join(f'{t:.1f}' for t in times)}  via={hows}", flush=True)
            RELAYED[0] += relayed
            stop.set()
            keeper.join()
    finally:
        proc.terminate()
        proc.wait()
    with open(service.log) as f:
        pairings = f.read().count("relay pair ")
    print(f"relay pairings made by the service: {pairings}; pairs that played through the relay: "
          f"{RELAYED[0]}; seats never used: {pairings - RELAYED[0]}")


if __name__ == "__main__":
    main()
