#!/usr/bin/env python3
"""Checks that each click in a recording is followed by its echo half a beat later.

Usage: echo_delay.py FILE BPM [FILE BPM ...]
The clicks are the loudest onsets, once a second; the echo is the first onset between 60 ms
after a click and the next click. Only clicks followed by the next a second later (within
64 samples, far less than a lost cycle) count. Exits 1 when an echo is more than 3 ms off half
a beat, or when fewer than two clicks count.
"""
import struct
import sys
import wave


def samples(path):
    with wave.open(path, "rb") as w:
        rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
        frames = w.readframes(w.getnframes())
    if width == 4:
        values = struct.unpack("<%di" % (len(frames) // 4), frames)
        scale = 2.0**31
    elif width == 2:
        values = struct.unpack("<%dh" % (len(frames) // 2), frames)
        scale = 2.0**15
    else:
        sys.exit("unsupported sample width %d in %s" % (width, path))
    return rate, [v / scale for v in values[::channels]]


def onsets(x, threshold, hold):
    """Indices where |x| first crosses threshold after at least `hold` samples below it (the
    recording's start counts as sound, so a click cut by it is not taken)."""
    found, quiet = [], 0
    for i, v in enumerate(x):
        if abs(v) >= threshold:
            if quiet >= hold:
                found.append(i)
            quiet = 0
        else:
            quiet += 1
    return found


def main(args):
    failures = 0
    for path, bpm in zip(args[0::2], args[1::2]):
        bpm = float(bpm)
        rate, x = samples(path)
        peak = max(abs(v) for v in x)
        if peak <= 0.0:
            print("%s: silent" % path)
            failures += 1
            continue
        clicks = onsets(x, 0.5 * peak, int(0.7 * rate))
        expected = 30.0 / bpm
        # The metronome clicks exactly once a second: a click whose next one comes a whole JACK
        # cycle (256 frames or more) early or late lost audio between them (a cycle the server
        # dropped) and says nothing about the echo. The processed clicks' onsets themselves
        # wander by a few samples.
        whole = [c for c, n in zip(clicks, clicks[1:]) if abs(n - c - rate) <= 64]
        delays = []
        for c in whole:
            window = x[c + int(0.06 * rate) : c + int(0.95 * rate)]
            level = max(abs(v) for v in window)
            if level < 0.02 * peak:
                continue
            first = next(i for i, v in enumerate(window) if abs(v) >= 0.3 * level)
            delays.append((first + int(0.06 * rate)) / rate)
        if len(delays) < 2:
            print("%s: %d clicks, %d a second apart with an echo: too few" % (path, len(clicks), len(delays)))
            failures += 1
            continue
        if not delays:
            print("%s: no click with an echo" % path)
            failures += 1
            continue
        worst = max(abs(d - expected) for d in delays)
        ok = worst <= 0.003
        failures += 0 if ok else 1
        print(
            "%s: %g bpm, echo after %s s (half a beat: %.4f s) %s"
            % (path, bpm, ", ".join("%.4f" % d for d in delays), expected, "ok" if ok else "FAIL")
        )
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
