#!/usr/bin/env python3
"""Opens Cindervale's own editor in Audacity again and again and checks that it fits the window
Audacity gives it each time (the editor's X window the size of its parent, the host's window).

Debian's Audacity never opens an LV2 plug-in's own editor: at start it sets SUIL_MODULE_DIR to a
folder without suil's modules, over the environment's value. For this check only, a small
preloaded library (compiled here) keeps Audacity from replacing SUIL_MODULE_DIR, which then
points at Debian's suil modules. Audacity runs as in the Audacity test (private display, HOME
and /tmp); the editor is opened from the Effect menu as a user opens it and closed with Apply.

Usage: tools/audacity_editor_opens.py BUILD_DIR [OPENS] [SCREENSHOT_DIR]
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "audacity"))
import audacity_apply as A  # noqa: E402

SUIL_MODULES = "/usr/lib/x86_64-linux-gnu/suil-0"
KEEP_SUIL_MODULE_DIR = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>
int setenv(const char* name, const char* value, int overwrite)
{
    static int (*next)(const char*, const char*, int);
    if (!next)
        next = (int (*)(const char*, const char*, int))dlsym(RTLD_NEXT, "setenv");
    if (strcmp(name, "SUIL_MODULE_DIR") == 0)
        return 0;
    return next(name, value, overwrite);
}
"""


def main():
    build = os.path.abspath(sys.argv[1])
    opens = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    bundle = os.path.join(build, "src", "Cindervale_artefacts", "Release", "LV2",
                          "Cindervale.lv2")
    base = os.path.join(build, "test-tmp")
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix="audacity-editor.", dir=base)
    shim = os.path.join(work, "keep-suil-module-dir.so")
    source = os.path.join(work, "keep-suil-module-dir.c")
    with open(source, "w") as f:
        f.write(KEEP_SUIL_MODULE_DIR)
    subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, source, "-ldl"], check=True)
    audacity = A.Audacity(work, bundle)
    audacity.env.update(SUIL_MODULE_DIR=SUIL_MODULES, LD_PRELOAD=shim)
    cropped = 0
    try:
        cropped = run(audacity, work, opens, shots)
    finally:
        audacity.close()
    print("%d of %d opens cropped" % (cropped, opens))
    sys.exit(1 if cropped else 0)


def run(audacity, work, opens, shots):
    audacity.start_display()
    audacity.register_plugins([A.STEREO_URI])
    audacity.start("scripted-start")
    audacity.wait_for("Audacity's window", audacity.main_window_shown, 120)
    audacity.connect()
    menus = audacity.must("GetInfo: Type=Menus Format=Brief")
    take = os.path.join(work, "take.wav")
    A.write_wav(take, A.make_take(2))
    audacity.must('Import2: Filename="%s"' % take)
    effect_menu = re.search(r'\n\s*0 0 "Effect" ""[^\n]*\n(.*?)\n\s*0 0 ', menus, re.S).group(1)
    items = [re.match(r'\s*(\d+) \d+ "([^"]*)"', l).groups() for l in effect_menu.splitlines()]
    top = [label for depth, label in items if depth == "1" and label != "----"]
    from_end = len(top) - 1 - top.index("Brambleforge")
    x = lambda *arguments: A.xdotool(audacity, *arguments)
    pid = str(audacity.process.pid)
    main = x("search", "--all", "--onlyvisible", "--pid", pid, "--name", ".")[0]

    def dialog():
        found = x("search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Cindervale$")
        return found[0] if found else None

    cropped = 0
    for n in range(1, opens + 1):
        audacity.must("Select: Start=0.5 End=2.5 Mode=Set")
        x("windowfocus", "--sync", main)
        x("key", "alt+c")
        time.sleep(0.7)
        x("key", "End", *(["Up"] * from_end), "Right", "Return")
        audacity.wait_for("the dialog", lambda: dialog() is not None, 30)
        time.sleep(3)
        window = dialog()
        tree = subprocess.run(["xwininfo", "-tree", "-id", window], env=audacity.env,
                              capture_output=True, text=True).stdout
        # The suil socket, the plug (the editor's parent) and the editor's window, outermost
        # first: the editor-sized windows in the dialog.
        sizes = [(int(w), int(h)) for w, h in
                 re.findall(r"(\d+)x(\d+)\+-?\d+\+-?\d+ +\+-?\d+\+-?\d+$", tree, re.M)
                 if int(w) >= 700]
        fits = len(sizes) >= 2 and sizes[-1] == sizes[-2]
        cropped += 0 if fits else 1
        print("open %d: parent %s, editor %s: %s" % (
            n, "x".join(map(str, sizes[-2])) if len(sizes) >= 2 else "?",
            "x".join(map(str, sizes[-1])) if sizes else "?", "fits" if fits else "CROPPED"),
            flush=True)
        if shots:
            subprocess.run(["import", "-window", "root",
                            os.path.join(shots, "audacity-editor-open-%d.png" % n)],
                           env=audacity.env)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], env=audacity.env,
                                  capture_output=True, text=True).stdout
        left, top_y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", geometry).groups())
        width = int(re.search(r"Geometry: (\d+)x", geometry).group(1))
        # Apply, at the dialog's top right, closes it (Escape goes to the editor).
        x("mousemove", "--sync", str(left + width - 45), str(top_y + 20), "click", "1")
        audacity.wait_for("the dialog to close", lambda: dialog() is None, 60)
    return cropped


if __name__ == "__main__":
    main()
