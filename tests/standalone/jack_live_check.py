#!/usr/bin/env python3
"""Helpers of jack_live.sh, standard library only.

settings STATE TEMPO        print the Standalone's settings file: JACK, input unmuted, the
                            plug-in state from STATE, the player's tempo
input TAKE OUT              write the recorded click (TAKE's first channel) as a stereo float
                            WAV, both inputs having been fed the click
compare TAKE RENDERED TEMPO check the recorded output (TAKE's channels 2 and 3) against the
                            click: the echoes at the tempo, and the level against RENDERED
"""
import math
import struct
import sys

RATE = 48000
# The voicing the test plays ("Classic Acoustic", the default) puts the left echo half a beat
# and the right one three quarters of a beat after the sound.
ECHO_BEATS = (0.5, 0.75)
# Echo times: the voicing's tape wow moves the echo by at most 0.15 ms, and an onset read at a
# quarter of the peak on the same 1 kHz burst is good to a fraction of its period.
ECHO_TOLERANCE_S = 0.001
# Levels: the same chain on the same input. What differs is where each run started: the
# renderer's delay starts its wow at phase zero, the program's has run since it opened, and
# the program processes in JACK's periods rather than from the file's first sample. That
# moves each echo by a fraction of a millisecond, so its samples, not its energy, differ.
LEVEL_TOLERANCE_DB = 0.25

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(data):
    """The framework's MemoryBlock::toBase64Encoding: size, '.', six bits at a time, least
    significant bits first."""
    value = int.from_bytes(data, "little")
    chars = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range(chars)))


def read_wav(path):
    """Channels of a PCM or float WAV as lists of floats, and the sample rate."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        sys.exit("FAIL: %s is not a WAV file" % path)
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        body = blob[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", body, 0)
            bits = struct.unpack_from("<H", body, 14)[0]
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        sys.exit("FAIL: %s has no fmt or data chunk" % path)
    tag, channels, rate, bits = fmt
    width = bits // 8
    count = len(data) // width
    if tag == 3 and bits == 32:
        values = struct.unpack("<%df" % count, data[:count * 4])
    elif tag == 1 and bits == 32:
        values = [v / 2147483648.0 for v in struct.unpack("<%di" % count, data[:count * 4])]
    elif tag == 1 and bits == 16:
        values = [v / 32768.0 for v in struct.unpack("<%dh" % count, data[:count * 2])]
    elif tag == 1 and bits == 24:
        values = [int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0
                  for i in range(0, count * 3, 3)]
    else:
        sys.exit("FAIL: %s: unsupported WAV format %d with %d bits" % (path, tag, bits))
    frames = count // channels
    return [list(values[c:frames * channels:channels]) for c in range(channels)], rate


def write_float_wav(path, channels, rate):
    frames = len(channels[0])
    interleaved = [channels[c][i] for i in range(frames) for c in range(len(channels))]
    data = struct.pack("<%df" % len(interleaved), *interleaved)
    n = len(channels)
    fmt = struct.pack("<HHIIHH", 3, n, rate, rate * n * 4, n * 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def db(x):
    return 20.0 * math.log10(max(x, 1e-12))


def rms(x, start, end):
    return math.sqrt(sum(v * v for v in x[start:end]) / max(end - start, 1))


def peak(x, start, end):
    return max(abs(v) for v in x[start:end])


def onset(x, start, end, fraction=0.25):
    """First sample in [start, end) at a fraction of the span's peak."""
    threshold = fraction * peak(x, start, end)
    for i in range(start, end):
        if abs(x[i]) >= threshold:
            return i
    return None


def clicks(x, rate):
    """Sample indexes where a click starts after at least half a second of quiet."""
    found, quiet_since = [], 0
    for i, v in enumerate(x):
        if abs(v) > 0.05:
            if i - quiet_since >= rate // 2:
                found.append(i)
            quiet_since = i
    return found


def settings(state_path, tempo):
    with open(state_path, "rb") as f:
        state = f.read()
    print('<?xml version="1.0" encoding="UTF-8"?>')
    print()
    print("<PROPERTIES>")
    print('  <VALUE name="audioSetup">')
    print('    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" '
          'audioInputDeviceName="system" audioDeviceRate="%d.0" audioDeviceBufferSize="256"/>'
          % RATE)
    print("  </VALUE>")
    print('  <VALUE name="shouldMuteInput" val="0"/>')
    print('  <VALUE name="filterState" val="%s"/>' % juce_base64(state))
    print('  <VALUE name="tempo" val="%s"/>' % tempo)
    print("</PROPERTIES>")


def write_input(take_path, out_path):
    take, rate = read_wav(take_path)
    write_float_wav(out_path, [take[0], take[0]], rate)


def compare(take_path, rendered_path, tempo):
    take, rate = read_wav(take_path)
    rendered, rendered_rate = read_wav(rendered_path)
    if len(take) != 3 or len(rendered) != 2 or rate != rendered_rate:
        sys.exit("FAIL: expected a 3-channel take and a stereo render at the same rate")
    click, played = take[0], take[1:]
    frames = min(len(click), len(rendered[0]))
    beat = 60.0 / tempo
    # Each click with all its echoes inside the recording.
    found = [c for c in clicks(click[:frames], rate) if c + int(2.5 * beat * rate) < frames]
    if not found:
        sys.exit("FAIL: no click in the recording (is the input muted, or not connected?)")
    failures = []
    print("tempo %g BPM: echo %g and %g beats = %.4f and %.4f s; %d clicks"
          % (tempo, ECHO_BEATS[0], ECHO_BEATS[1], ECHO_BEATS[0] * beat, ECHO_BEATS[1] * beat,
             len(found)))
    print("%-8s %-6s %10s %10s %9s %11s %11s %8s"
          % ("click s", "side", "echo s", "wanted s", "error ms", "peak dB", "render dB", "diff"))
    for c in found:
        click_onset = onset(click, c, c + int(0.05 * rate))
        for side, beats in enumerate(ECHO_BEATS):
            wanted = beats * beat
            lo = c + int((wanted - 0.1 * beat) * rate)
            hi = c + int((wanted + 0.1 * beat) * rate)
            echo = onset(played[side], lo, hi)
            got = (echo - click_onset) / rate
            level, reference = db(peak(played[side], lo, hi)), db(peak(rendered[side], lo, hi))
            print("%-8.3f %-6s %10.4f %10.4f %9.2f %11.2f %11.2f %8.2f"
                  % (c / rate, "LR"[side], got, wanted, 1000 * (got - wanted), level, reference,
                     level - reference))
            if abs(got - wanted) > ECHO_TOLERANCE_S:
                failures.append("%s echo of the click at %.3f s came after %.4f s, wanted %.4f"
                                % ("LR"[side], c / rate, got, wanted))
            if level < db(peak(click, c, c + int(0.05 * rate))) - 40:
                failures.append("no %s echo after the click at %.3f s" % ("LR"[side], c / rate))
            if abs(level - reference) > LEVEL_TOLERANCE_DB:
                failures.append("%s echo of the click at %.3f s peaks at %.2f dB, the renderer's "
                                "at %.2f dB" % ("LR"[side], c / rate, level, reference))
    start = found[0]
    for side in range(2):
        level, reference = db(rms(played[side], start, frames)), db(rms(rendered[side], start, frames))
        print("output %s from the first click: %.2f dB RMS, renderer %.2f dB RMS, difference %.2f dB"
              % ("LR"[side], level, reference, level - reference))
        if abs(level - reference) > LEVEL_TOLERANCE_DB:
            failures.append("output %s is %.2f dB RMS, the renderer gives %.2f dB"
                            % ("LR"[side], level, reference))
    for f in failures:
        print("FAIL: " + f)
    if failures:
        sys.exit(1)
    print("PASS: echoes at %g BPM within %.1f ms, levels within %.2f dB of the renderer"
          % (tempo, 1000 * ECHO_TOLERANCE_S, LEVEL_TOLERANCE_DB))


def main(argv):
    if len(argv) == 4 and argv[1] == "settings":
        settings(argv[2], float(argv[3]))
    elif len(argv) == 4 and argv[1] == "input":
        write_input(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "compare":
        compare(argv[2], argv[3], float(argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
