#!/usr/bin/env python3
"""How quietly the desktop game idles, and how fast its first window appears.

Runs the game under a virtual display (Xvfb) with a private PulseAudio server (null sink), then:
  * time to the first window (the splash) on screen: from just before the program is started to the
    X server's MapNotify of its first top-level window (watched with xev);
  * after the main window is up and left alone, for --seconds (10): wake-ups per thread (voluntary
    and involuntary context switches from /proc/PID/task/*/status), CPU time used (utime + stime
    from /proc/PID/stat) and resident memory (VmRSS). Two cases, each in a program of its own:
    "before a game" (the new-game dialog open, as at start) and "after a game ended" (with xdotool:
    "JOGAR" for two players, fool's mate dragged on the board, the result box closed with Enter;
    the next game then waits for white);
  * optionally the same count with `perf stat -e context-switches` when perf may watch the process.
Our own threads are the main thread and the engine worker (both named after the program) and the
sound thread ("velmora-audio"); the others belong to Qt's X connection, GLib, D-Bus or PulseAudio.

Needs Xvfb, xev (x11-utils) and, for the second case, xdotool.
Usage: bench/idle.py [--program build/release/bin/velmora] [--settle 8] [--seconds 10] [--runs 3]
                     [--case before|after|both] [--memory-map]
Targets: 0 wake-ups/s of our own threads, 0.00 s CPU per 10 s, <= 45 MiB resident, splash <= 100 ms.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUR_THREADS = {"velmora", "velmora-audio"}
TICK = os.sysconf("SC_CLK_TCK")


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise SystemExit("no free X display number")


def threads(pid):
    """{tid: (name, context switches)} of the process."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                text = f.read()
        except OSError:
            continue
        name = re.search(r"^Name:\s*(.*)$", text, re.M).group(1)
        switches = sum(int(v) for v in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s*(\d+)$", text, re.M))
        out[tid] = (name, switches)
    return out


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def memory_map(pid, top=80):
    """The largest holders of resident memory (MiB): each mapped file, the heap, anonymous memory."""
    held, name = {}, None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            m = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
            if m:
                name = m.group(1) or "[anonymous]"
            elif line.startswith("Rss:"):
                held[name] = held.get(name, 0) + int(line.split()[1]) / 1024
    return sorted(held.items(), key=lambda kv: -kv[1])[:top]


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"^VmRSS:\s*(\d+) kB", f.read(), re.M).group(1)) / 1024


class MapWatcher:
    """Times of the MapNotify events of top-level windows on the display's root window."""

    def __init__(self, display):
        self.maps = []
        self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-display", display, "-root", "-event", "substructure"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.ready.set()
            if line.startswith("MapNotify event"):
                self.maps.append(time.monotonic())

    def stop(self):
        self.proc.terminate()
        self.proc.wait()


BOARD_LEFT, BOARD_TOP, SQUARE = 164, 99, 58  # the board in the main window (offline layout)
FOOLS_MATE = ["f2f3", "e7e5", "g2g4", "d8h4"]


def xdotool(display, *words):
    return subprocess.run(["xdotool", *words], env=dict(os.environ, DISPLAY=display), capture_output=True,
                          text=True).stdout


def window_origin(display, name):
    ids = xdotool(display, "search", "--onlyvisible", "--name", f"^{name}$").split()
    if not ids:
        raise SystemExit(f"no window named {name}")
    geometry = xdotool(display, "getwindowgeometry", "--shell", ids[-1])
    values = dict(line.split("=", 1) for line in geometry.split())
    return int(values["X"]), int(values["Y"])


def end_a_game(display, watcher):
    """Two players, white at the bottom: fool's mate, then Enter on the result box."""
    x, y = window_origin(display, "Novo Jogo")
    xdotool(display, "mousemove", str(x + 21 + 72), str(y + 131 + 26), "click", "1")  # "Jogador x Jogador"
    time.sleep(0.3)
    xdotool(display, "mousemove", str(x + 432 + 48), str(y + 333 + 9), "click", "1")  # "JOGAR"
    time.sleep(1.0)
    x, y = window_origin(display, "Velmora")

    def centre(square):
        file, rank = ord(square[0]) - ord("a"), int(square[1]) - 1
        return str(x + BOARD_LEFT + file * SQUARE + SQUARE // 2), str(y + BOARD_TOP + (7 - rank) * SQUARE + SQUARE // 2)

    maps = len(watcher.maps)
    for move in FOOLS_MATE:
        fx, fy = centre(move[:2])
        tx, ty = centre(move[2:])
        xdotool(display, "mousemove", fx, fy, "mousedown", "1", "mousemove", str(int(fx) + 10), fy,
                "mousemove", tx, ty, "sleep", "0.1", "mouseup", "1")
        time.sleep(1.0)  # the move's animation and sound
    deadline = time.monotonic() + 10
    while len(watcher.maps) == maps and time.monotonic() < deadline:  # the result box
        time.sleep(0.05)
    if len(watcher.maps) == maps:
        raise SystemExit("the game did not end: no result box came up")
    time.sleep(0.5)
    xdotool(display, "key", "Return")


def one_run(args, display, env, case):
    watcher = MapWatcher(display)
    watcher.ready.wait(5)  # xev prints its own window's events first
    time.sleep(0.3)
    watcher.maps.clear()
    start = time.monotonic()
    app = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while len(watcher.maps) < 2 and time.monotonic() < deadline:  # the splash, then the main window
            time.sleep(0.01)
        if not watcher.maps:
            raise SystemExit("the program showed no window")
        splash_ms = (watcher.maps[0] - start) * 1000
        if case == "after":
            time.sleep(3)  # the splash's 2 s, then the main window and the new-game dialog
            end_a_game(display, watcher)
        time.sleep(args.settle)  # the main window is up; any start-up sound has ended and its stream closed

        before_t, before_cpu = threads(app.pid), cpu_seconds(app.pid)
        perf = None
        if args.perf and shutil.which("perf"):
            perf = subprocess.Popen(["perf", "stat", "-x,", "-e", "context-switches", "-p", str(app.pid), "--",
                                     "sleep", str(args.seconds)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        time.sleep(args.seconds)
        after_t, after_cpu = threads(app.pid), cpu_seconds(app.pid)
        rss = rss_mib(app.pid)
        if args.memory_map:
            print(f"    resident memory by mapping ({case}):")
            for name, mib in memory_map(app.pid):
                print(f"    {mib:8.2f} MiB  {name}")
        perf_switches = None
        if perf:
            err = perf.communicate()[1]
            m = re.search(r"^(\d+),,context-switches", err, re.M)
            perf_switches = int(m.group(1)) if m else err.strip().splitlines()[-1:] or None
    finally:
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
        watcher.stop()

    per_thread = []
    for tid, (name, switches) in after_t.items():
        woke = switches - before_t.get(tid, (name, 0))[1]
        per_thread.append((name, tid, woke))
    return splash_ms, per_thread, after_cpu - before_cpu, rss, perf_switches


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", default=os.path.join(ROOT, "build/release/bin/velmora"))
    ap.add_argument("--settle", type=float, default=8.0, help="seconds to wait after the main window appears")
    ap.add_argument("--seconds", type=float, default=10.0, help="length of the idle measurement")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--no-perf", dest="perf", action="store_false")
    ap.add_argument("--memory-map", action="store_true", help="list the largest holders of resident memory")
    ap.add_argument("--case", choices=["before", "after", "both"], default="both",
                    help="idle before a game (new-game dialog open) and/or after a game ended")
    args = ap.parse_args()
    if not os.access(args.program, os.X_OK):
        raise SystemExit(f"{args.program} not found: build it first (cmake --build build/release --target velmora)")

    work = tempfile.mkdtemp(prefix="velmora-idle-")
    n = free_display()
    display = f":{n}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    audio_dir = os.path.join(work, "audio")
    server = subprocess.run([os.path.join(ROOT, "scripts/test-audio-server.sh"), "start", audio_dir],
                            capture_output=True, text=True)
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "PULSE_SERVER")}
    env.update(DISPLAY=display, HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"))
    for d in ("home", "config", "data", "runtime"):
        os.makedirs(os.path.join(work, d), mode=0o700, exist_ok=True)
    if server.returncode == 0:
        env["PULSE_SERVER"] = server.stdout.strip().split("=", 1)[1]
        print(f"sound: private PulseAudio server, {env['PULSE_SERVER']}")
    else:
        print("sound: no PulseAudio server could be started; the program runs without an audio output")
    try:
        for _ in range(50):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.1)
        print(f"program: {args.program}; display {display}; idle {args.seconds:g} s after {args.settle:g} s\n")
        cases = ["before", "after"] if args.case == "both" else [args.case]
        titles = {"before": "before a game", "after": "after a game ended"}
        for run in range(1, args.runs + 1):
            for case in cases:
                splash_ms, per_thread, cpu, rss, perf_switches = one_run(args, display, env, case)
                ours = sum(w for name, _, w in per_thread if name in OUR_THREADS)
                load = os.getloadavg()[0]  # timings stretch on a busy machine
                print(f"run {run}, {titles[case]}: splash on screen {splash_ms:.0f} ms; idle CPU {cpu:.2f} s per "
                      f"{args.seconds:g} s; resident {rss:.1f} MiB; wake-ups of our threads {ours / args.seconds:.1f}/s; "
                      f"load average {load:.2f}")
                for name, tid, woke in sorted(per_thread, key=lambda t: (t[0] not in OUR_THREADS, t[0], t[1])):
                    owner = "ours" if name in OUR_THREADS else "library"
                    print(f"    {name:<18} {tid:>8} {owner:<8} {woke:>6} context switches ({woke / args.seconds:.1f}/s)")
                if perf_switches is not None:
                    print(f"    perf stat -e context-switches, whole process: {perf_switches}")
    finally:
        subprocess.run([os.path.join(ROOT, "scripts/test-audio-server.sh"), "stop", audio_dir])
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
