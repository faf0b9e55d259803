#!/usr/bin/env python3
# Sound synthesiser: writes the program's game sounds as 16-bit 44.1 kHz mono WAV files.
# Usage: make_sounds.py OUTPUT_FOLDER   (only the Python standard library is needed)
"""Every sound is built from a few damped partials (wood knocks, glass and bell tones), a touch
of filtered noise for the attack and a small room reverb, then faded at both ends and normalised.
Change a number below and run the script again to regenerate the files."""

import math
import os
import random
import struct
import sys
import wave

RATE = 44100
PEAK = 10 ** (-1.0 / 20)  # every file peaks at -1 dBFS


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def mix_into(dst, src, at=0.0, gain=1.0):
    start = int(at * RATE)
    if len(dst) < start + len(src):
        dst.extend([0.0] * (start + len(src) - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain
    return dst


def partials(seconds, modes, attack=0.0015):
    """modes: (frequency Hz, decay time constant s, amplitude). A short raised-cosine attack keeps
    the start free of clicks."""
    n = int(seconds * RATE)
    out = [0.0] * n
    rng = random.Random(int(sum(f for f, _, _ in modes)))
    for freq, decay, amp in modes:
        if freq >= RATE / 2:
            continue
        phase = rng.random() * 2 * math.pi
        w = 2 * math.pi * freq / RATE
        k = math.exp(-1.0 / (decay * RATE))
        env = amp
        for i in range(n):
            out[i] += env * math.sin(w * i + phase)
            env *= k
    a = int(attack * RATE)
    for i in range(min(a, n)):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / a)
    return fade_end(out)


def fade_end(sig, seconds=0.01):
    """Brings the end of a part smoothly to zero, so cutting it off makes no click."""
    m = min(int(seconds * RATE), len(sig))
    for i in range(m):
        sig[len(sig) - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / m)
    return sig


def noise_burst(seconds, decay, cutoff, seed, highpass=0.0):
    """Decaying noise through a one-pole low-pass (and optional one-pole high-pass)."""
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out = []
    lp = 0.0
    hp_prev_in = 0.0
    hp = 0.0
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    b = math.exp(-2 * math.pi * highpass / RATE) if highpass > 0 else 0.0
    k = math.exp(-1.0 / (decay * RATE))
    env = 1.0
    for _ in range(n):
        lp += a * (rng.uniform(-1, 1) - lp)
        v = lp
        if highpass > 0:
            hp = b * (hp + v - hp_prev_in)
            hp_prev_in = v
            v = hp
        out.append(v * env)
        env *= k
    return fade_end(out, 0.002)


def reverb(sig, wet=0.12, room=0.78, damp=0.35, tail=0.35):
    """A small Schroeder room: four damped combs in parallel, two all-passes in series."""
    sig = sig + [0.0] * int(tail * RATE)
    combs = [1116, 1188, 1277, 1356]
    wet_sig = [0.0] * len(sig)
    for d in combs:
        buf = [0.0] * d
        idx = 0
        store = 0.0
        for i, x in enumerate(sig):
            y = buf[idx]
            store = y * (1 - damp) + store * damp
            buf[idx] = x + store * room
            idx = (idx + 1) % d
            wet_sig[i] += y * 0.25
    for d in (556, 441):
        buf = [0.0] * d
        idx = 0
        for i, x in enumerate(wet_sig):
            b = buf[idx]
            y = -x + b
            buf[idx] = x + b * 0.5
            idx = (idx + 1) % d
            wet_sig[i] = y
    return [x + wet * w for x, w in zip(sig, wet_sig)]


def finish(sig, fade_out=0.012, max_seconds=None):
    """Removes the DC offset, trims the silent tail, fades both ends to zero and normalises."""
    if max_seconds is not None:
        sig = sig[: int(max_seconds * RATE)]
    mean = sum(sig) / len(sig)
    sig = [v - mean for v in sig]
    peak = max(abs(v) for v in sig) or 1.0
    limit = peak * 10 ** (-60 / 20)  # cut the tail once it is 60 dB down
    end = len(sig)
    while end > 1 and abs(sig[end - 1]) < limit:
        end -= 1
    sig = sig[: end + int(0.002 * RATE)]
    n_out = min(int(fade_out * RATE), len(sig) // 2)
    for i in range(n_out):
        sig[len(sig) - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_out)
    n_in = int(0.0008 * RATE)
    for i in range(n_in):
        sig[i] *= i / n_in
    sig[0] = 0.0
    sig[-1] = 0.0
    peak = max(abs(v) for v in sig) or 1.0
    return [v * PEAK / peak for v in sig]


def write(folder, name, sig):
    path = os.path.join(folder, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(max(-1, min(1, v)) * 32767))) for v in sig))
    print("%-12s %4d ms" % (name, round(1000 * len(sig) / RATE)))


# --- the sounds ------------------------------------------------------------------------------

def wood_knock(seconds, pitch=1.0, hardness=1.0, seed=1):
    """A piece of boxwood set down on a wooden board."""
    modes = [(190 * pitch, 0.030, 0.55), (540 * pitch, 0.022, 0.85), (1260 * pitch, 0.011, 0.45 * hardness),
             (2480 * pitch, 0.006, 0.25 * hardness), (3900 * pitch, 0.003, 0.12 * hardness)]
    sig = partials(seconds, modes, attack=0.0006)
    mix_into(sig, noise_burst(0.01, 0.0016, 5200 * hardness, seed, highpass=300), gain=0.55)
    return sig


def click():
    # a light, dry tick for buttons and menus
    sig = partials(0.04, [(2300, 0.0045, 0.7), (4100, 0.0025, 0.35), (950, 0.007, 0.3)], attack=0.0004)
    mix_into(sig, noise_burst(0.008, 0.0009, 9000, 11, highpass=1500), gain=0.5)
    return finish(sig, fade_out=0.006, max_seconds=0.04)


def move():
    # the move: one warm knock, kept short because it is played while the game waits
    sig = wood_knock(0.11, pitch=1.0, seed=3)
    sig = reverb(sig, wet=0.06, room=0.55, tail=0.02)
    return finish(sig, fade_out=0.015, max_seconds=0.125)


def capture():
    # pieces clack together, then the capturing piece lands
    sig = partials(0.06, [(1850, 0.007, 0.7), (3050, 0.005, 0.5), (4700, 0.003, 0.3), (880, 0.01, 0.25)],
                   attack=0.0004)
    mix_into(sig, noise_burst(0.01, 0.0012, 8000, 5, highpass=800), gain=0.5)
    mix_into(sig, wood_knock(0.16, pitch=0.88, hardness=1.1, seed=7), at=0.055, gain=1.0)
    sig = reverb(sig, wet=0.1, room=0.7, tail=0.15)
    return finish(sig, fade_out=0.03, max_seconds=0.32)


def glass(freq, seconds, decay, amp=1.0):
    """A struck glass or small bell: a clear fundamental with bright, quickly fading partials."""
    return partials(seconds, [(freq, decay, amp), (freq * 2.0, decay * 0.45, amp * 0.22),
                              (freq * 2.76, decay * 0.3, amp * 0.16), (freq * 5.4, decay * 0.12, amp * 0.06)],
                    attack=0.002)


def check():
    # two quick rising tones: a warning, not an alarm
    sig = silence(0.7)
    mix_into(sig, glass(784.0, 0.5, 0.16), at=0.0, gain=0.8)
    mix_into(sig, glass(1046.5, 0.6, 0.2), at=0.11, gain=1.0)
    return finish(reverb(sig, wet=0.16, tail=0.2), fade_out=0.06)


def mate():
    # a closing cadence: three bell tones falling onto a deep, long chord
    sig = silence(2.4)
    mix_into(sig, glass(1174.7, 0.6, 0.22), at=0.0, gain=0.55)   # D6
    mix_into(sig, glass(987.8, 0.6, 0.22), at=0.14, gain=0.55)    # B5
    mix_into(sig, glass(784.0, 0.7, 0.26), at=0.28, gain=0.6)     # G5
    chord = partials(2.0, [(98.0, 0.55, 0.5), (196.0, 0.6, 0.55), (293.7, 0.5, 0.35), (392.0, 0.45, 0.3),
                           (493.9, 0.35, 0.18), (587.3, 0.3, 0.12), (196.0 * 2.76, 0.2, 0.1)],
                     attack=0.004)
    mix_into(sig, chord, at=0.44, gain=1.0)
    return finish(reverb(sig, wet=0.22, room=0.82, tail=0.5), fade_out=0.25, max_seconds=2.6)


def draw():
    # an even, gentle falling third
    def soft(freq, seconds, decay):
        return partials(seconds, [(freq, decay, 1.0), (freq * 2, decay * 0.6, 0.3), (freq * 3, decay * 0.4, 0.1)],
                        attack=0.006)
    sig = silence(1.1)
    mix_into(sig, soft(659.3, 0.6, 0.2), at=0.0, gain=0.8)   # E5
    mix_into(sig, soft(523.3, 0.9, 0.3), at=0.2, gain=0.9)   # C5
    mix_into(sig, soft(392.0, 0.9, 0.3), at=0.2, gain=0.35)  # G4 under it
    return finish(reverb(sig, wet=0.2, tail=0.3), fade_out=0.12)


def bell():
    # promotion: a bright little bell with a quick upward sparkle
    sig = silence(1.2)
    for i, f in enumerate((1568.0, 2093.0, 2637.0)):
        mix_into(sig, glass(f, 0.25, 0.05), at=0.035 * i, gain=0.3)
    b = 1318.5
    mix_into(sig, partials(1.1, [(b * 0.5, 0.5, 0.35), (b, 0.35, 1.0), (b * 1.19, 0.25, 0.4), (b * 1.5, 0.22, 0.35),
                                 (b * 2.0, 0.16, 0.3), (b * 2.52, 0.1, 0.2), (b * 3.0, 0.07, 0.12)],
                         attack=0.0015), at=0.1, gain=0.9)
    return finish(reverb(sig, wet=0.18, tail=0.3), fade_out=0.12)


def alarm():
    # an opponent has joined: three bright rising pulses and a held tone
    sig = silence(1.0)
    notes = ((1046.5, 0.0), (1318.5, 0.12), (1568.0, 0.24))
    for f, t in notes:
        mix_into(sig, glass(f, 0.2, 0.06), at=t, gain=0.8)
    mix_into(sig, glass(2093.0, 0.7, 0.2), at=0.36, gain=0.9)
    mix_into(sig, glass(1568.0, 0.7, 0.2), at=0.36, gain=0.35)
    return finish(reverb(sig, wet=0.15, tail=0.25), fade_out=0.1)


SOUNDS = {
    "Click.wav": click,
    "PjdSom1.wav": move,
    "Captura.wav": capture,
    "Cheque.wav": check,
    "mate.wav": mate,
    "Empate.wav": draw,
    "Bell.wav": bell,
    "alarme.wav": alarm,
}


def main():
    if len(sys.argv) != 2:
        print("usage: make_sounds.py OUTPUT_FOLDER", file=sys.stderr)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, make in SOUNDS.items():
        write(sys.argv[1], name, make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
