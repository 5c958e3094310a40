#!/usr/bin/env python3
"""Shows, with a Debian LV2 plug-in rather than ours, two things Audacity 3.2 does to every LV2
effect, so that they are not taken for faults of Cindervale:

1. A script command's key=value parameters are ignored for an LV2 effect: Audacity lists no
   parameters for it, and the effect runs with its defaults (or the last settings). Use_Preset
   with a user preset from pluginsettings.cfg does change the result.
2. The effect dialog shows Audacity's generic controls, not the plug-in's own editor: Debian's
   Audacity points suil at a folder with none of suil's modules (SUIL_MODULE_DIR is set to its
   build's empty package library path at start, over whatever the environment held).

The plug-in is x42-eq (package x42-plugins, http://gareus.org/oss/lv2/fil4#stereo; its mono
twin fails Audacity's scan), which has an X11 editor of its own. Audacity runs as in the Audacity test (tests/audacity/audacity_apply.py):
a private display, HOME and /tmp.

Usage: tools/audacity_lv2_repro.py ARTEFACT_DIR
Prints what it finds and saves a picture of the dialog to ARTEFACT_DIR/audacity-x42-eq-dialog.png.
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

URI = "http://gareus.org/oss/lv2/fil4#stereo"
BUNDLE = "/usr/lib/lv2/fil4.lv2"


def main():
    artefacts = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    if not os.path.isdir(BUNDLE):
        A.fail("install x42-plugins first (apt-get install x42-plugins)")
    os.makedirs(artefacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="audacity-lv2-repro.")
    audacity = A.Audacity(work, BUNDLE)
    try:
        run(audacity, work, artefacts)
    finally:
        audacity.close()


def run(audacity, work, artefacts):
    take = os.path.join(work, "take.wav")
    A.write_wav(take, A.make_take(2))
    ports = A.control_inputs(URI, BUNDLE)
    audacity.start_display()
    audacity.register_plugins([URI])

    with open(os.path.join(audacity.config, "pluginregistry.cfg"), encoding="utf-8") as f:
        section = next(s for s in re.split(r"\n(?=\[)", f.read()) if "\nPath=%s\n" % URI in s)
    entry = dict(re.findall(r"^(\w+)=(.*)$", section, re.M))
    # A user preset with Gain at +12 dB, everything else at its default.
    values = {s: (12.0 if s == "gain" else d) for s, _, d in ports}
    line = " ".join('%s="%.8g"' % (A.normalised_key(n), values[s]) for s, n, _ in ports)
    group = A.settings_group(entry["Vendor"], entry["Symbol"])
    with open(os.path.join(audacity.config, "pluginsettings.cfg"), "a", encoding="utf-8") as f:
        f.write("\n[%s/UserPresets/Plus12]\nParameters=%s\n" % (A.cfg_group(group), line))

    audacity.start("scripted-start")
    audacity.wait_for("Audacity's window", audacity.main_window_shown, 120)
    audacity.connect()
    commands = audacity.must("GetInfo: Type=Commands Format=JSON")
    command = re.search(r'"id":"([^"]+)",\s*"name":"%s"' % re.escape(entry["Name"]), commands)
    command = command.group(1)
    listed = re.search(r'"id":"%s",.*?"params":\s*\[(.*?)\]' % re.escape(command), commands, re.S)
    amplify = re.search(r'"id":"Amplify",.*?"params":\s*\[(.*?)\]', commands, re.S)
    print("GetInfo lists for %s (LV2): %d parameters; for Amplify (built in): %d"
          % (command, listed.group(1).count('"key"'), amplify.group(1).count('"key"')))

    def apply(arguments):
        audacity.must("SelectAll:")
        audacity.command("RemoveTracks:")
        audacity.must('Import2: Filename="%s"' % take)
        audacity.must("SelectAll:")
        ok, reply = audacity.command("%s: %s" % (command, arguments))
        out = os.path.join(work, "out-%d.wav" % len(os.listdir(work)))
        audacity.must('Export2: Filename="%s" NumChannels=2' % out)
        return ok, A.read_wav(out)[1][0]

    _, defaults = apply('Use_Preset="<Factory Defaults>"')
    ok, keyed = apply("Gain=12")
    _, preset = apply('Use_Preset="User Preset:Plus12"')
    peak = lambda x: max(abs(v) for v in x)
    print("%s: Gain=12 -> command %s, output peak %.4f; defaults %.4f; user preset Gain +12 dB %.4f"
          % (command, "OK" if ok else "failed", peak(keyed), peak(defaults), peak(preset)))
    print("key=value ignored: %s; Use_Preset works: %s"
          % (keyed == defaults, peak(preset) > 3 * peak(defaults)))

    # The dialog, opened from the Effect menu as a user opens it.
    menus = audacity.must("GetInfo: Type=Menus Format=Brief")
    effect_menu = re.search(r'\n\s*0 0 "Effect" ""[^\n]*\n(.*?)\n\s*0 0 ', menus, re.S).group(1)
    items = [re.match(r'\s*(\d+) \d+ "([^"]*)"', l).groups() for l in effect_menu.splitlines()]
    top = [label for depth, label in items if depth == "1" and label != "----"]
    submenu = top.index(entry["Vendor"])
    inside = []
    for depth, label in items[[l for _, l in items].index(entry["Vendor"]) + 1:]:
        if depth != "2":
            break
        inside.append(label)
    main = A.xdotool(audacity, "search", "--all", "--onlyvisible", "--pid",
                     str(audacity.process.pid), "--name", ".")[0]
    A.xdotool(audacity, "windowfocus", "--sync", main)
    A.xdotool(audacity, "key", "alt+c")
    time.sleep(1)
    A.xdotool(audacity, "key", "End", *(["Up"] * (len(top) - 1 - submenu)), "Right",
              *(["Down"] * inside.index(entry["Name"] + "...")), "Return")

    def dialog():
        found = A.xdotool(audacity, "search", "--all", "--onlyvisible", "--pid",
                          str(audacity.process.pid), "--name", "^%s$" % re.escape(entry["Name"]))
        return found[0] if found else None

    audacity.wait_for("the dialog", lambda: dialog() is not None, 30)
    time.sleep(2)
    path = os.path.join(artefacts, "audacity-x42-eq-dialog.png")
    subprocess.run(["import", "-window", dialog(), path], env=audacity.env, check=True)
    tree = subprocess.run(["xwininfo", "-tree", "-id", dialog()], env=audacity.env,
                          capture_output=True, text=True).stdout
    with open("/proc/%d/maps" % audacity.process.pid) as f:
        suil_modules = sorted({l.split()[-1] for l in f if "suil-0/" in l})
    print("dialog: %s; suil modules loaded: %s; the plug-in's own UI library loaded: %s"
          % (path, suil_modules or "none",
             any("fil4UI" in l for l in open("/proc/%d/maps" % audacity.process.pid))))
    print("dialog window tree has %d windows" % tree.count("\n     0x"))


if __name__ == "__main__":
    main()
