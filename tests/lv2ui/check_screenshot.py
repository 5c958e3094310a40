#!/usr/bin/env python3
"""Checks a screenshot of the editor embedded in an LV2 host's window.

Usage: check_screenshot.py <shot.ppm> <window x,y,w,h> <ui x,y,w,h> <bypass on|off>

The window is the host's top-level window and ui the editor's own X window inside it, both in
screen coordinates. The editor fills its X window and draws the interface in the largest
rectangle of its own proportions (1060 by 640) that fits, centred. The check finds the three
panels' accent-coloured title dots where that placement puts them, checks that the BYPASS
switch and the spatial panel lie inside the visible window, that the bands beside the
interface show the panel background, and that the BYPASS switch is lit (amber) exactly when
bypass is on. Prints the screen point at the centre of the BYPASS switch on success.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ppm import read_ppm  # noqa: E402

CYAN, VIOLET, GREEN, AMBER = (0x22, 0xE3, 0xFF), (0x8F, 0x5C, 0xFF), (0x1F, 0xE3, 0x9A), (0xFF, 0xB5, 0x47)
# Background gradient ends (top, bottom).
BACKGROUND = ((0x15, 0x17, 0x1B), (0x0C, 0x0D, 0x10))
REF_W, REF_H = 1060, 640
# Reference-size rectangles of the interface (x, y, w, h).
BYPASS = (918, 32, 124, 34)
AUTO = (34, 548, 178, 32)
PANELS = {"clean": ((18, 94, 210, 506), CYAN),
          "enhance": ((242, 94, 498, 506), VIOLET),
          "spatial": ((754, 94, 288, 506), GREEN)}


def rect(text):
    x, y, w, h = (int(v) for v in text.split(","))
    return x, y, w, h


def intersect(a, b):
    x0, y0 = max(a[0], b[0]), max(a[1], b[1])
    x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (x0, y0, max(0, x1 - x0), max(0, y1 - y0))


def contains(outer, inner):
    return (inner[0] >= outer[0] and inner[1] >= outer[1]
            and inner[0] + inner[2] <= outer[0] + outer[2]
            and inner[1] + inner[3] <= outer[1] + outer[3])


def fitted(ui):
    """The interface's rectangle inside the editor's window (the editor's own rule)."""
    x, y, w, h = ui
    if w * REF_H > h * REF_W:
        fw, fh = min(w, round_half_even(h * REF_W / REF_H)), h
    else:
        fw, fh = w, min(h, round_half_even(w * REF_H / REF_W))
    return x + (w - fw) // 2, y + (h - fh) // 2, fw, fh


def round_half_even(v):
    return int(round(v))  # Python rounds halves to even, as the editor does


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    width, height, pixels = read_ppm(sys.argv[1])
    window, ui, bypass_on = rect(sys.argv[2]), rect(sys.argv[3]), sys.argv[4] == "on"

    def pixel(x, y):
        i = (y * width + x) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    def near(c, ref, tolerance):
        return all(abs(a - b) <= tolerance for a, b in zip(c, ref))

    def on_background(c):
        # Anywhere along the vertical gradient between its two end colours.
        return all(min(a, b) - 3 <= v <= max(a, b) + 3 for v, a, b in zip(c, *BACKGROUND))

    def count(area, colour, tolerance):
        x, y, w, h = area
        return sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
                   if near(pixel(xx, yy), colour, tolerance))

    failures = []
    visible = intersect(intersect(window, ui), (0, 0, width, height))
    content = fitted(ui)
    s = content[2] / REF_W

    def scaled(r):
        return (content[0] + round(r[0] * s), content[1] + round(r[1] * s),
                round(r[2] * s), round(r[3] * s))

    if not contains(visible, content):
        failures.append("interface %s not inside the visible window %s" % (content, visible))

    bypass = scaled(BYPASS)
    if not contains(visible, bypass):
        failures.append("BYPASS switch %s not inside the visible window %s" % (bypass, visible))

    for name, (area, accent) in PANELS.items():
        r = scaled(area)
        if not contains(visible, r):
            failures.append("%s panel %s not inside the visible window %s" % (name, r, visible))
            continue
        # The title dot: a circle of 6 units at (16, 15) from the panel's corner.
        dot = (r[0] + round(16 * s), r[1] + round(15 * s), max(1, round(6 * s)), max(1, round(6 * s)))
        lit = count(dot, accent, 40)
        if lit < dot[2] * dot[3] // 3:
            failures.append("%s panel: title dot at %s shows %d of %d pixels in its accent"
                            % (name, dot, lit, dot[2] * dot[3]))
        # The accent recurs in the panel's controls and meters.
        # (at least the dot, the title underline's start and a control's grip)
        accented = count(r, accent, 40)
        if accented < 60 * s * s:
            failures.append("%s panel %s: %d pixels of its accent colour" % (name, r, accented))

    amber = count(bypass, AMBER, 40)
    if bypass_on and amber < 20 * s * s:
        failures.append("BYPASS switch %s is not lit: %d amber pixels" % (bypass, amber))
    if not bypass_on and amber > 2:
        failures.append("BYPASS switch %s is lit while bypass is off: %d amber pixels"
                        % (bypass, amber))

    # Bands beside the interface: panel background, nothing else drawn there.
    bands = []
    if content[0] > visible[0]:
        bands.append((visible[0], visible[1], content[0] - visible[0], visible[3]))
    right = content[0] + content[2]
    if right < visible[0] + visible[2]:
        bands.append((right, visible[1], visible[0] + visible[2] - right, visible[3]))
    if content[1] > visible[1]:
        bands.append((visible[0], visible[1], visible[2], content[1] - visible[1]))
    bottom = content[1] + content[3]
    if bottom < visible[1] + visible[3]:
        bands.append((visible[0], bottom, visible[2], visible[1] + visible[3] - bottom))
    for band in bands:
        x, y, w, h = band
        foreign = sum(1 for yy in range(y, y + h) for xx in range(x, x + w)
                      if not on_background(pixel(xx, yy)))
        if foreign:
            failures.append("band %s beside the interface: %d pixels not background" % (band, foreign))

    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    auto = scaled(AUTO)
    # Right of the button, where the tooltip (wider than the button, next to the pointer)
    # always shows, above or below the pointer.
    beside = (auto[0] + auto[2] + round(4 * s), auto[1] - round(40 * s), round(90 * s),
              auto[3] + round(80 * s))
    print("%d %d %d %d %d %d %d %d" % (bypass[0] + bypass[2] // 2, bypass[1] + bypass[3] // 2,
                                       auto[0] + auto[2] // 2, auto[1] + auto[3] // 2, *beside))
    return 0


if __name__ == "__main__":
    sys.exit(main())
