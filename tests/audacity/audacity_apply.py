#!/usr/bin/env python3
"""Applies the built LV2 plug-ins in Audacity, as a user would from the Effect menu, and checks
that the samples Audacity writes are the ones cindervale-render writes for the same settings
over the same span.

Usage: audacity_apply.py --audacity PROGRAM --bundle DIR --render PROGRAM --artefacts DIR

Audacity runs on a private virtual display with a private HOME, driven through its scripting
pipe (mod-script-pipe). The pipe's name depends only on the user id, so Audacity runs in a
mount namespace of its own whose /tmp is this run's folder when the system allows one;
otherwise the shared /tmp is used and the test relies on ctest never running two Audacity
tests at once. A first start registers the plug-ins and is closed: the scanner processes it
starts re-create the pipe, so only a second start answers on it.

For each case: import a take, select a span inside it, apply the plug-in with Use_Preset (the
only way to give an LV2 effect settings from a script), export as 32-bit float WAV, and compare
with the renderer's output for that span with no tail. Audacity changes nothing outside the
selection. The user preset is written into Audacity's pluginsettings.cfg as its own preset
dialog stores one; the factory preset is one of the bundle's, by the name Audacity lists.
"""
import argparse
import math
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

RATE = 48000
TAKE_SECONDS = 3.0
# The span the effect is applied to, in samples (Audacity's selection is in seconds; these
# fall on whole samples at the take's rate).
SPAN = (24000, 120000)
STEREO_URI = "urn:brambleforge:cindervale"
MONO_URI = STEREO_URI + ":mono"
AUDACITY_MODULE = "/usr/lib/audacity/modules/mod-script-pipe.so"


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def log(message):
    print(message, flush=True)


# ---- WAV files (32-bit float, or 16/24/32-bit integer for reading) ----


def write_wav(path, channels):
    frames = len(channels[0])
    n = len(channels)
    data = struct.pack("<%df" % (frames * n), *[channels[c][i] for i in range(frames) for c in range(n)])
    fmt = struct.pack("<HHIIHH", 3, n, RATE, RATE * 4 * n, 4 * n, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """Returns (rate, [channel sample lists]); only 32-bit float WAV is accepted, so a
    conversion to integer on the way would show."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        fail("%s is not a WAV file" % path)
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        tag, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = body
        elif tag == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        fail("%s has no fmt or data chunk" % path)
    tag, n, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE and len(fmt) >= 26:
        tag = struct.unpack("<H", fmt[24:26])[0]
    if tag != 3 or bits != 32:
        fail("%s is not 32-bit float (format %d, %d bits)" % (path, tag, bits))
    values = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
    return rate, [list(values[c::n]) for c in range(n)]


# ---- The take: plucked strings, as a clean guitar recording might hold ----


def pluck(length, frequency, seed, decay=0.996):
    """A Karplus-Strong string: a burst of noise through a damped delay loop."""
    rng = random.Random(seed)
    period = max(2, int(RATE / frequency))
    line = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    out = []
    for i in range(length):
        k = i % period
        value = line[k]
        line[k] = decay * 0.5 * (value + line[(k + 1) % period])
        out.append(value)
    return out


def make_take(channels):
    frames = int(TAKE_SECONDS * RATE)
    notes = [(0.0, 196.0), (0.35, 246.9), (0.7, 293.7), (1.2, 392.0), (1.9, 329.6), (2.4, 220.0)]
    take = [[0.0] * frames for _ in range(channels)]
    rng = random.Random(7)
    for n, (start, frequency) in enumerate(notes):
        first = int(start * RATE)
        for c in range(channels):
            # The second channel is a second microphone: its own pluck and level.
            string = pluck(frames - first, frequency * (1.0 + 0.002 * c), seed=100 * n + c)
            gain = 0.3 if c == 0 else 0.22
            for i, v in enumerate(string):
                take[c][first + i] += gain * v
    for c in range(channels):
        for i in range(frames):
            take[c][i] += rng.gauss(0.0, 0.001)  # the room and the preamp
    # Float WAV holds single precision: round here so the take compares with itself read back.
    return [list(struct.unpack("<%df" % frames, struct.pack("<%df" % frames, *ch))) for ch in take]


# ---- What the bundle says: port names and defaults (through lilv), preset values ----


def control_inputs(uri, bundle):
    """[(symbol, name, default)] of the plug-in's control inputs, in port order, as lilv (the
    library Audacity reads plug-ins with) reports them."""
    env = dict(os.environ, LV2_PATH=os.path.dirname(bundle))
    text = subprocess.run(["lv2info", uri], env=env, check=True, capture_output=True,
                          text=True).stdout
    ports = []
    for block in re.split(r"\n\tPort \d+:\n", text)[1:]:
        if "lv2core#ControlPort" not in block or "lv2core#InputPort" not in block:
            continue
        field = lambda key: re.search(r"\t\t%s:\s+(.*)" % key, block).group(1).strip()
        ports.append((field("Symbol"), field("Name"), float(field("Default"))))
    if not ports:
        fail("lv2info shows no control inputs for %s" % uri)
    return ports


def factory_presets(bundle, uri):
    """{label: {symbol: value}} of the presets that apply to the plug-in."""
    with open(os.path.join(bundle, "presets.ttl"), encoding="utf-8") as f:
        text = f.read()
    presets = {}
    for match in re.finditer(r"<([^>]+)>\s+rdf:type pset:Preset ;(.*?)\]\s*\.", text, re.S):
        body = match.group(2)
        if "lv2:appliesTo <%s>" % uri not in body:
            continue
        label = re.search(r'rdfs:label "([^"]*)"', body).group(1)
        values = re.findall(r'lv2:symbol "([^"]+)" ;\s*pset:value ([-0-9.eE]+)', body)
        presets[label] = {s: float(v) for s, v in values}
    if not presets:
        fail("no presets for %s in presets.ttl" % uri)
    return presets


# ---- Audacity ----


class Audacity:
    def __init__(self, work, bundle, program="audacity"):
        self.program = program
        self.work = work
        self.bundle = bundle
        self.home = os.path.join(work, "home")
        self.config = os.path.join(self.home, ".config", "audacity")
        self.projects = os.path.join(work, "projects")
        self.private_tmp = os.path.join(work, "tmp")
        for d in (self.config, self.projects, self.private_tmp, os.path.join(work, "run")):
            os.makedirs(d, exist_ok=True)
        os.chmod(os.path.join(work, "run"), 0o700)
        self.xvfb = None
        self.process = None
        # A /tmp of Audacity's own would hide this run's folder if that lived in /tmp.
        real_work = os.path.realpath(work)
        self.namespace = (not (real_work + "/").startswith(os.path.realpath("/tmp") + "/")
                          and self._can_unshare())
        tmp = self.private_tmp if self.namespace else "/tmp"
        uid = os.getuid()
        self.to_pipe = os.path.join(tmp, "audacity_script_pipe.to.%d" % uid)
        self.from_pipe = os.path.join(tmp, "audacity_script_pipe.from.%d" % uid)
        self.env = dict(os.environ)
        for key in ("SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_ID"):
            self.env.pop(key, None)
        self.env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                        XDG_RUNTIME_DIR=os.path.join(work, "run"),
                        # Audacity adds ~/.lv2 (private here) and the system folders after it.
                        LV2_PATH=os.path.dirname(bundle), NO_AT_BRIDGE="1",
                        # Audacity's own temporary files stay in this run's folder too.
                        TMPDIR=self.private_tmp,
                        GSETTINGS_BACKEND="memory", GDK_BACKEND="x11")
        self._write_config()

    @staticmethod
    def _can_unshare():
        try:
            return subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                                  capture_output=True, timeout=20).returncode == 0
        except (OSError, subprocess.TimeoutExpired):
            return False

    def _write_config(self):
        module_time = time.strftime("%Y-%m-%dT%H:%M:%S",
                                    time.localtime(os.path.getmtime(AUDACITY_MODULE)))
        with open(os.path.join(self.config, "audacity.cfg"), "w") as f:
            f.write("[GUI]\nShowSplashScreen=0\nEmptyCanBeDirty=0\n"
                    "[Directories]\nTempDir=%s\n"
                    "[Module]\nmod-script-pipe=1\n"
                    "[ModulePath]\nmod-script-pipe=%s\n"
                    "[ModuleDateTime]\nmod-script-pipe=%s\n"
                    "[FileFormats/ExportFormat_SF1_Type]\nWAV_10000=6\n"
                    % (self.projects, AUDACITY_MODULE, module_time))

    def start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(write_end)
        number = b""
        deadline = time.time() + 30
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            fail("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def start(self, name, trace_loading=False):
        """Starts Audacity; its output goes to <work>/<name>.log; with trace_loading, the
        dynamic loader logs what it loads to <work>/ld.<pid>."""
        # A start after an unclean end offers to recover the projects it left: forget them.
        cfg = os.path.join(self.config, "audacity.cfg")
        with open(cfg) as f:
            text = f.read()
        text = re.sub(r"\[ActiveProjects\]\n(?:[^\[\n][^\n]*\n)*", "", text)
        # A first start takes the setting for an old version's and drops it.
        if "ShowSplashScreen=0" not in text:
            text = text.replace("[GUI]\n", "[GUI]\nShowSplashScreen=0\n", 1)
        with open(cfg, "w") as f:
            f.write(text)
        shutil.rmtree(self.projects)
        os.makedirs(self.projects)
        # Pipes an earlier start left would take the first command and answer nothing.
        for pipe in (self.to_pipe, self.from_pipe):
            if os.path.exists(pipe):
                os.unlink(pipe)
        command = [self.program]
        if self.namespace:
            # /tmp of Audacity's own: its script pipe is this run's, whatever else runs.
            command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                       'mount --bind "$0" /tmp && exec "$@"', self.private_tmp] + command
        self.log_path = os.path.join(self.work, name + ".log")
        env = dict(self.env)
        if trace_loading:
            env.update(LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(self.work, "ld"))
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=open(self.log_path, "w"),
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def stop(self):
        if self.process is None:
            return
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def close(self):
        self.stop()
        if not self.namespace:
            # A stopped Audacity leaves its pipes in the shared /tmp.
            for pipe in (self.to_pipe, self.from_pipe):
                if os.path.exists(pipe):
                    os.unlink(pipe)
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()

    def children(self):
        """Processes Audacity started (its plug-in scanner) that are still running."""
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except (OSError, IndexError):
                continue
            if int(fields[1]) == self.process.pid and fields[0] != "Z":
                found.append(int(entry))
        return found

    def main_window_shown(self):
        # Commands that come before the project window exists are dropped without a reply.
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.process.pid), "--name", "^Audacity$"], env=self.env,
                               capture_output=True, text=True)
        return found.returncode == 0 and found.stdout.strip() != ""

    def register_plugins(self, uris):
        """A first start: Audacity scans the plug-ins it has not seen (in scanner processes of
        its own, which re-create the script pipe) and only then opens its window."""
        self.start("first-start")
        self.wait_for("the plug-in scan and Audacity's window", self.main_window_shown, 600)
        self.wait_for("the scanner processes to end", lambda: not self.children(), 60)
        self.wait_for("the plug-ins in the registry", lambda: self.registered(uris), 60)
        self.stop()

    def registered(self, uris):
        path = os.path.join(self.config, "pluginregistry.cfg")
        if not os.path.exists(path):
            return False
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        # The scan lists a plug-in by path first and fills in its name once it has loaded it.
        return all(re.search(r"^Path=%s\nSymbol=.+$" % re.escape(u), text, re.M) for u in uris)

    def wait_for(self, what, test, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if test():
                return
            if self.process is not None and self.process.poll() is not None:
                fail("Audacity exited (%d) while waiting for %s; log: %s"
                     % (self.process.returncode, what, self.tail_log()))
            time.sleep(0.5)
        fail("timed out waiting for %s; log: %s" % (what, self.tail_log()))

    def tail_log(self):
        with open(self.log_path, errors="replace") as f:
            return "".join(f.readlines()[-15:])

    def connect(self, seconds=60):
        """Opens the script pipe once Audacity answers on it."""
        self.wait_for("the script pipe", lambda: os.path.exists(self.to_pipe)
                      and os.path.exists(self.from_pipe), seconds)
        # Opening a FIFO blocks until the other side opens it: open without blocking first.
        deadline = time.time() + seconds
        while True:
            try:
                fd = os.open(self.to_pipe, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError:
                if time.time() > deadline:
                    fail("Audacity does not read its script pipe")
                time.sleep(0.5)
        os.set_blocking(fd, True)
        self.to = os.fdopen(fd, "w")
        self.fro = open(self.from_pipe, "r")

    def command(self, line, timeout=300):
        """Sends one command; returns (ok, reply text)."""
        self.to.write(line + "\n")
        self.to.flush()
        reply = []
        old = signal.signal(signal.SIGALRM, lambda *_: fail("no reply to %r in %d s" % (line, timeout)))
        signal.alarm(timeout)
        try:
            while True:
                text = self.fro.readline()
                if not text:
                    fail("Audacity closed its script pipe after %r; log: %s" % (line, self.tail_log()))
                if text.startswith("BatchCommand finished:"):
                    self.fro.readline()  # the empty line that ends every reply
                    return text.strip().endswith("OK"), "".join(reply) + text
                reply.append(text)
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, old)

    def must(self, line):
        ok, reply = self.command(line)
        if not ok:
            fail("%r failed: %s" % (line, reply.strip()))
        return reply

    def loaded_plugin_libraries(self):
        """The plug-in libraries Audacity has loaded (it unloads them after an effect is
        applied, so the dynamic loader's log of this process is read, not its memory map)."""
        path = os.path.join(self.work, "ld.%d" % self.process.pid)
        with open(path, errors="replace") as f:
            return set(re.findall(r"calling init: (\S*libCindervale\.so)$", f.read(), re.M))


def normalised_key(name):
    # The key Audacity files a control under in its settings.
    for ch in " /\\:=":
        name = name.replace(ch, "_")
    return name.strip()


def settings_group(vendor, symbol):
    """The section name Audacity gives an LV2 effect's private settings."""
    import base64
    ident = "Effect_LV2_%s_%s" % (vendor, symbol)
    encoded = base64.b64encode(ident.encode("utf-8")).decode("ascii")
    return "pluginsettings/base64:%s/private" % encoded


def cfg_group(name):
    # wxFileConfig escapes these in section names.
    return name.replace(":", "\\:").replace("=", "\\=")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--audacity", default="audacity")
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    bundle = os.path.realpath(args.bundle)
    library = os.path.join(bundle, "libCindervale.so")
    if not os.path.exists(library):
        fail("no libCindervale.so in " + bundle)
    for tool in (args.audacity, "Xvfb", "xdotool", "import", "lv2info", "unshare"):
        if shutil.which(tool) is None:
            fail("%s is missing (tools/deps.sh installs it)" % tool)
    os.makedirs(args.artefacts, exist_ok=True)

    # Temporary files live in the build tree (ctest's TMPDIR, else beside the artefacts).
    base = os.environ.get("TMPDIR") or os.path.join(
        os.path.dirname(os.path.abspath(args.artefacts)), "test-tmp")
    os.makedirs(base, exist_ok=True)
    work = tempfile.mkdtemp(prefix="cindervale-audacity.", dir=base)
    audacity = Audacity(work, bundle, args.audacity)
    try:
        run(audacity, work, bundle, library, args)
    finally:
        audacity.close()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def run(audacity, work, bundle, library, args):
    takes = {}
    for channels in (1, 2):
        path = os.path.join(work, "take-%dch.wav" % channels)
        takes[channels] = (path, make_take(channels))
        write_wav(path, takes[channels][1])

    ports = {uri: control_inputs(uri, bundle) for uri in (STEREO_URI, MONO_URI)}
    presets = {uri: factory_presets(bundle, uri) for uri in (STEREO_URI, MONO_URI)}
    factory = "12. Aggressive Funk / Tight Rhythm"  # as the editor numbers it
    user_name = "Kaisar lead, hard, quiet, dry"
    # The user preset: the seventh voicing, Aggression 80, Output -3 dB, reverb off.
    user = {"preset": 6, "aggression": 80, "output": -3, "reverb_on": 0}

    def all_values(uri, changes):
        return {s: changes.get(s, d) for s, _, d in ports[uri]}

    # The controls the host itself drives; the renderer knows only the parameters.
    host_switches = ("freeWheeling", "enabled")
    defaults = {s: d for s, _, d in ports[STEREO_URI] if s not in host_switches}
    cases = [
        # (title, command, uri, channels, Use_Preset, values the renderer gets)
        ("stereo, defaults", "Cindervale", STEREO_URI, 2, "<Factory Defaults>", {}),
        ("stereo, user preset", "Cindervale", STEREO_URI, 2, "User Preset:" + user_name, user),
        ("stereo, factory preset", "Cindervale", STEREO_URI, 2, "Factory Preset:" + factory,
         presets[STEREO_URI][factory]),
        ("mono, defaults", "CindervaleMono", MONO_URI, 1, "<Factory Defaults>", {}),
        ("mono, factory preset", "CindervaleMono", MONO_URI, 1, "Factory Preset:" + factory,
         presets[MONO_URI][factory]),
    ]

    audacity.start_display()
    log("display %s, %s /tmp" % (audacity.env["DISPLAY"],
                                  "private" if audacity.namespace else "shared"))
    audacity.register_plugins([STEREO_URI, MONO_URI])
    with open(os.path.join(audacity.config, "pluginregistry.cfg"), encoding="utf-8") as f:
        registry = f.read()
    entries = {}
    for section in re.split(r"\n(?=\[)", registry):
        path = re.search(r"^Path=(.*)$", section, re.M)
        if path and path.group(1) in (STEREO_URI, MONO_URI):
            entries[path.group(1)] = dict(re.findall(r"^(\w+)=(.*)$", section, re.M))
    for uri in (STEREO_URI, MONO_URI):
        e = entries.get(uri, {})
        if e.get("Valid") != "1" or e.get("Enabled") != "1" or e.get("EffectType") != "Process":
            fail("Audacity's scan did not take %s as a valid, enabled effect: %s" % (uri, e))
    log("scan: both plug-ins registered as valid effects")

    # The user preset, as Audacity's own "Save Preset..." files it.
    values = all_values(STEREO_URI, user)
    names = {s: n for s, n, _ in ports[STEREO_URI]}
    line = " ".join('%s="%s"' % (normalised_key(names[s]), "%.8g" % values[s]) for s in names)
    group = settings_group(entries[STEREO_URI]["Vendor"], entries[STEREO_URI]["Symbol"])
    with open(os.path.join(audacity.config, "pluginsettings.cfg"), "a", encoding="utf-8") as f:
        f.write("\n[%s/UserPresets/%s]\nParameters=%s\n" % (cfg_group(group), user_name, line))

    audacity.start("scripted-start", trace_loading=True)
    audacity.wait_for("Audacity's window", audacity.main_window_shown, 120)
    audacity.connect()
    menus = audacity.must("GetInfo: Type=Menus Format=Brief")
    for name in ("Cindervale...", "Cindervale Mono..."):
        if '"%s"' % name not in menus:
            fail("%s is not in Audacity's menus" % name)
    log("menus: Cindervale... and Cindervale Mono... listed")

    for title, command, uri, channels, preset, settings in cases:
        take_path, take = takes[channels]
        audacity.must("SelectAll:")
        audacity.command("RemoveTracks:")
        audacity.must('Import2: Filename="%s"' % take_path)
        audacity.must("Select: Start=%r End=%r Mode=Set" % (SPAN[0] / RATE, SPAN[1] / RATE))
        audacity.must('%s: Use_Preset="%s"' % (command, preset))
        out = os.path.join(work, "audacity-%s.wav" % re.sub(r"\W+", "-", title))
        audacity.must("SelectAll:")  # Export2 writes the selection when there is one
        audacity.must('Export2: Filename="%s" NumChannels=%d' % (out, channels))
        loaded = audacity.loaded_plugin_libraries()
        if loaded != {library}:
            fail("Audacity loaded %s, not this build's library %s" % (sorted(loaded), library))

        # The renderer over the same span, with the same settings.
        span_in = os.path.join(work, "span-%dch.wav" % channels)
        write_wav(span_in, [ch[SPAN[0]:SPAN[1]] for ch in take])
        expected_path = os.path.join(work, "render-%s.wav" % re.sub(r"\W+", "-", title))
        command_line = [args.render, span_in, expected_path, "--tail", "0", "--bits", "32",
                        "--channels", str(channels), "--force", "--quiet"]
        for symbol, value in sorted(all_values(uri, settings).items()):
            if symbol in defaults:
                command_line += ["--set", "%s=%.8g" % (symbol, value)]
        subprocess.run(command_line, check=True)

        rate, got = read_wav(out)
        _, expected = read_wav(expected_path)
        if rate != RATE or len(got) != channels or len(got[0]) != len(take[0]):
            fail("%s: Audacity wrote %d Hz, %d channels, %d frames; the take is %d Hz, %d, %d"
                 % (title, rate, len(got), len(got[0]), RATE, channels, len(take[0])))
        outside = max(abs(got[c][i] - take[c][i]) for c in range(channels)
                      for i in list(range(SPAN[0])) + list(range(SPAN[1], len(take[0]))))
        if outside != 0.0:
            fail("%s: Audacity changed the take outside the selection (by up to %g)"
                 % (title, outside))
        if len(expected[0]) != SPAN[1] - SPAN[0]:
            fail("%s: the renderer wrote %d frames for a span of %d"
                 % (title, len(expected[0]), SPAN[1] - SPAN[0]))
        peak = max(abs(got[c][SPAN[0] + i] - expected[c][i]) for c in range(channels)
                   for i in range(len(expected[0])))
        level = max(abs(v) for ch in expected for v in ch)
        changed = max(abs(got[c][SPAN[0] + i] - take[c][SPAN[0] + i]) for c in range(channels)
                      for i in range(len(expected[0])))
        log("%-24s Use_Preset=%-42s peak difference to the renderer %.3g (%s), output peak %.3f"
            % (title, '"%s"' % preset, peak,
               "-inf dB" if peak == 0 else "%.1f dB" % (20 * math.log10(peak)), level))
        if changed < 1e-3:
            fail("%s: the selection came back unprocessed" % title)
        if peak != 0.0:
            shutil.copy(out, args.artefacts)
            shutil.copy(expected_path, args.artefacts)
            fail("%s: Audacity's samples differ from the renderer's by up to %g" % (title, peak))

    screenshot_dialog(audacity, takes[2][0], menus, args.artefacts)
    log("PASS: every case sample for sample the renderer's output")


def xdotool(audacity, *arguments):
    return subprocess.run(["xdotool"] + list(arguments), env=audacity.env, capture_output=True,
                          text=True).stdout.split()


def screenshot_dialog(audacity, take, menus, artefacts):
    """Opens Cindervale's dialog as a user does (Effect menu, the maker's submenu, the plug-in)
    and saves a picture of it."""
    audacity.must("SelectAll:")
    audacity.command("RemoveTracks:")
    audacity.must('Import2: Filename="%s"' % take)
    audacity.must("Select: Start=%r End=%r Mode=Set" % (SPAN[0] / RATE, SPAN[1] / RATE))
    # The maker's submenu counted from the end of the Effect menu (separators are skipped by
    # the keyboard), so other makers' plug-ins on the system do not matter.
    effect_menu = re.search(r'\n\s*0 0 "Effect" ""[^\n]*\n(.*?)\n\s*0 0 ', menus, re.S).group(1)
    items = [re.match(r'\s*(\d+) \d+ "([^"]*)"', l).groups() for l in effect_menu.splitlines()]
    top = [label for depth, label in items if depth == "1" and label != "----"]
    from_end = len(top) - 1 - top.index("Brambleforge")
    windows = xdotool(audacity, "search", "--all", "--onlyvisible", "--pid",
                      str(audacity.process.pid), "--name", ".")
    main = windows[0]
    xdotool(audacity, "windowfocus", "--sync", main)
    xdotool(audacity, "key", "alt+c")
    time.sleep(1)
    xdotool(audacity, "key", "End", *(["Up"] * from_end), "Right", "Return")

    def dialog():
        found = xdotool(audacity, "search", "--all", "--onlyvisible", "--pid",
                        str(audacity.process.pid), "--name", "^Cindervale$")
        return found[0] if found else None

    audacity.wait_for("Cindervale's dialog", lambda: dialog() is not None, 30)
    window = dialog()
    # Without a window manager the dialog keeps its first size, too small for every control.
    xdotool(audacity, "windowsize", "--sync", window, "700", "560")
    time.sleep(1)
    path = os.path.join(artefacts, "audacity-cindervale-dialog.png")
    subprocess.run(["import", "-window", window, path], env=audacity.env, check=True)
    xdotool(audacity, "windowfocus", "--sync", window)
    xdotool(audacity, "key", "Escape")
    audacity.wait_for("the dialog to close", lambda: dialog() is None, 30)
    log("dialog: %s" % path)


if __name__ == "__main__":
    main()
