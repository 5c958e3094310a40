#!/usr/bin/env python3
"""Test WAV files for the Windows comparisons, and their comparison.

  wavdata.py make FILE RATE CHANNELS SECONDS   a plucked-note phrase as 24-bit PCM
  wavdata.py same A B                           exit 0 when both files hold the same format
                                                and the same samples, bit for bit; else
                                                print where they first differ
"""
import math
import random
import struct
import sys


def make(path, rate, channels, seconds):
    rnd = random.Random(rate * 10 + channels)
    n = int(rate * seconds)
    frames = bytearray()
    # Karplus-Strong plucks every half second, notes of an open chord, plus a little hiss.
    notes = [82.41, 110.0, 146.83, 196.0, 246.94, 329.63]
    buf, pos, last = [0.0], 0, 0.0
    for i in range(n):
        if i % (rate // 2) == 0:
            f = notes[(i // (rate // 2)) % len(notes)]
            buf = [rnd.uniform(-0.5, 0.5) for _ in range(max(2, int(rate / f)))]
            pos = 0
        nxt = (pos + 1) % len(buf)
        v = 0.996 * 0.5 * (buf[pos] + buf[nxt])
        buf[pos] = v
        pos = nxt
        s = v + rnd.uniform(-0.001, 0.001)
        for c in range(channels):
            x = s if c == 0 else 0.8 * last
            q = max(-8388608, min(8388607, int(round(x * 8388607))))
            frames += struct.pack("<i", q)[:3]
        last = s
    with open(path, "wb") as f:
        fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 3, channels * 3, 24)
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(frames)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(frames)) + frames)


def chunks(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    found, pos = {}, 12
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        found.setdefault(cid, data[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    return found


def same(a, b):
    ca, cb = chunks(a), chunks(b)
    fa, fb = ca.get(b"fmt "), cb.get(b"fmt ")
    if fa != fb:
        print(f"formats differ: {fa!r} / {fb!r}")
        return 1
    da, db = ca.get(b"data", b""), cb.get(b"data", b"")
    channels, bits = struct.unpack("<H", fa[2:4])[0], struct.unpack("<H", fa[14:16])[0]
    frame = channels * bits // 8
    if len(da) != len(db):
        print(f"lengths differ: {len(da) // frame} / {len(db) // frame} frames")
        return 1
    if da != db:
        first = next(i for i in range(len(da)) if da[i] != db[i]) // frame
        count = sum(1 for i in range(0, len(da), frame) if da[i:i + frame] != db[i:i + frame])
        print(f"samples differ from frame {first} on ({count} of {len(da) // frame} frames)")
        return 1
    print(f"identical: {len(da) // frame} frames, {channels} channel(s), {bits} bits")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    elif len(sys.argv) == 4 and sys.argv[1] == "same":
        sys.exit(same(sys.argv[2], sys.argv[3]))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
