#!/usr/bin/env python3
"""Finds the Standalone's audio notice strip in a screenshot (binary PPM): prints its bounds
"left top right bottom" (inclusive) and exits 0, or exits 1 when the screenshot shows none.
The strip is the only area in the notice's colour; anti-aliased text inside it is not."""
import sys

NOTICE = (0xF2, 0xC9, 0x4C)
# A strip across a window at least 700 px wide and over 20 px tall; any smaller patch of
# that colour is something else.
MIN_PIXELS = 700 * 20


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit("not an 8-bit binary PPM: %s" % path)
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def main(path):
    width, height, pixels = read_ppm(path)
    target = bytes(NOTICE)
    count, left, top, right, bottom = 0, width, height, -1, -1
    for y in range(height):
        row = pixels[3 * width * y:3 * width * (y + 1)]
        x = row.find(target)
        while x != -1:
            if x % 3 == 0:
                px = x // 3
                count += 1
                left, right = min(left, px), max(right, px)
                top, bottom = min(top, y), max(bottom, y)
            x = row.find(target, x + 1)
    if count < MIN_PIXELS:
        return 1
    print(left, top, right, bottom)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
