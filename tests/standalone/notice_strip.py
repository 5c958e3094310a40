#!/usr/bin/env python3
"""Finds the Standalone's audio notice strip in a screenshot (binary PPM): prints its bounds
"left top right bottom" (inclusive) and exits 0, or exits 1 when the screenshot shows none.
The strip is the only area in the notice's colour; anti-aliased text inside it is not."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ppm import read_ppm  # noqa: E402

NOTICE = (0xF2, 0xC9, 0x4C)
# A strip across a window at least 700 px wide and over 20 px tall; any smaller patch of
# that colour is something else.
MIN_PIXELS = 700 * 20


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
