#!/usr/bin/env python3
"""Whole-process benchmarks of the real programs on a private X server, each
against a bare window of the same toolkit measured in the same run. The wheel
is turned by bench/inject's xinject (XTest: a press and a release of button 4
per notch, flushed at once), which stamps each notch with the time it sent it.

  burst     a ladder of injection rates: 1,000, 4,000, 10,000, 20,000
            notches/s and as fast as the X server takes them, then a backlog:
            100,000 notches queued while the program is stopped, drained
            once it goes on. For each step: samples recorded / notches sent
            (must be 100 %), the processing rate and its ratio to the bare Qt
            window's (>= 0.9), and the latency from sending a notch to its
            recording, median and 99th percentile, for both windows.
  wine      the same ladder against Dravin.exe and a bare Win32 window under
            the same Wine.
  fidelity  notches on a known schedule (one every 1 ms, one every 4 ms, and
            bursts of 20 back to back every 50 ms): how far the times in the
            saved file stray from the times the notches were sent (each taken
            from the first), median, 99th percentile and worst, against what
            the bare Qt window sees. (wine-fidelity: the same under Wine.)
  memory    the program's anonymous memory after one flick of 10^4, 10^5 and
            10^6 samples, per sample (<= 16 bytes at 10^6), and what two
            more flicks of 10^6 add (the last: nothing), against the bare Qt window under
            the same injection. The notches come at 30,000 a second, which
            both keep up with: faster, the toolkit's own queue of unread
            events grows alike in both (some 140 bytes a notch).
  startup   launch to first painted window (the prompt's ink in the middle
            of the window), dravin against a bare Qt window drawing the same
            text; <= 1.2 x.

The rate of a program is the number of wheel events it processed per second
of wall time from its first to its last one, measured inside the program: for
dravin the saved file's first field is the time of each sample after the
first, for the bare windows their own clock. Both windows get the same size
and place and the pointer sits in the middle of each. At the throttled steps
both programs usually just keep up (the rate is then the injection's); the
unthrottled step shows what the X server and the program can take together,
the backlog what the program alone can drain.

Latency needs the time of each sample on the injector's clock. The saved file
has only milliseconds from the first sample, so the ladder runs the program
with its clock swapped at static initialisation for one that also logs each
reading in nanoseconds (bench/timed: the same program otherwise, with the same
millisecond readings); the bare windows log their own. After a backlog the
samples are counted and timed from that log alone, each run in a fresh X
session (see Bench.pause_window_manager). On Linux all of them
read CLOCK_MONOTONIC; under Wine the performance counter, which is
CLOCK_MONOTONIC_RAW, and the injector then stamps with that. The fidelity
and memory benchmarks run the program as shipped.

The runs of a step alternate between the two programs, each started afresh,
bare window first and last (B D B D ... D B), and each run of dravin is set
against the geometric mean of the bare window's runs just before and just
after it: a drift of the machine's speed over the runs then falls on both
alike. The ratio printed is the median of these per-run ratios. Under Wine a
single unthrottled run is noisy (its rate varies by +-20 % or more from one
start to the next, both programs alike, with the load of the rest of the
machine); how much the bare window's rate changed between the two runs around
each run is printed as a measure of that noise.
"""

import argparse
import math
import os
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import dravin_e2e  # noqa: E402
from xproto import XError  # noqa: E402
from xsession import Failure, stop_group, wait_for, windows_path, wine_finish, wine_prepare  # noqa: E402

NOTCH = 120
# Time for a program to finish what its start and the pointer's arrival set
# off before the wheel turns, the same for both programs.
SETTLE = 0.5
# The ladder: (label, notches per second or 0 for unthrottled, notches, backlog).
LADDER = [
    ("1,000/s", 1000, 1000, False),
    ("4,000/s", 4000, 4000, False),
    ("10,000/s", 10000, 10000, False),
    ("20,000/s", 20000, 10000, False),
    ("unthrottled", 0, 10000, False),
    ("backlog", 0, 100000, True),
]
# The fidelity schedules: (label, xinject options, notches).
SCHEDULES = [
    ("every 1 ms", ["--rate", "1000"], 1000),
    ("every 4 ms", ["--rate", "250"], 500),
    ("bursts of 20 every 50 ms", ["--burst", "20", "--gap", "50"], 1000),
]
MEMORY_SIZES = [10 ** 4, 10 ** 5, 10 ** 6]
# Byte maps of a grey level to 1 if it is dark (resp. light), else 0.
DARK = bytes(1 if v < 64 else 0 for v in range(256))
LIGHT = bytes(1 if v > 200 else 0 for v in range(256))


def say(msg):
    print(msg, flush=True)


def percentile(values, p):
    """The nearest-rank p-th percentile (p in 0..100) of a non-empty list."""
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100 * len(ordered)))
    return ordered[min(rank, len(ordered)) - 1]


def read_numbers(path):
    with open(path) as f:
        return [int(v) for v in f.read().split()]


def ms(ns):
    return f"{ns / 1e6:.2f}"


class Run:
    """What one program made of one injection."""

    def __init__(self, who, count, span_us, ok, sent, recorded, injected_s, rss=None):
        self.who, self.count, self.span_us, self.ok = who, count, span_us, ok
        self.sent, self.recorded = sent, recorded      # ns, or None
        self.injected_s = injected_s
        self.rss = rss
        self.rate = (count - 1) / (span_us / 1e6) if span_us > 0 else float("inf")

    def latencies(self):
        """Send-to-record times of the notches, ns, matched in order."""
        if not self.sent or not self.recorded:
            return []
        n = min(len(self.sent), len(self.recorded))
        return [self.recorded[i] - self.sent[i] for i in range(n)]


class Bench:
    def __init__(self, args, wine, out):
        self.args = args
        program = args.exe if wine else args.dravin
        targs = argparse.Namespace(program=program, wine=wine, artefacts=out, source_dir=ROOT,
                                   wine_prefix=None, keep=False)
        self.t = dravin_e2e.Test(targs)
        self.bare = os.path.abspath(args.wine_bare if wine else args.qt_bare)
        self.shipped = self.t.program
        self.timed = os.path.abspath(args.wine_timed if wine else args.timed)
        self.xinject = os.path.abspath(args.xinject)
        self.serial = 0
        self.open_session()

    def open_session(self):
        self.t.session = dravin_e2e.Session(workdir=os.path.join(self.t.out, f"session-{self.serial}"))
        s = self.t.session
        if self.t.wine:
            self.t.env = wine_prepare(s, os.path.join(os.path.dirname(self.t.out), "e2e-wineprefix"))
        else:
            self.t.env = s.env

    def renew_session(self):
        """A new X server and window manager: after a backlog the stopped
        openbox has minutes of catching up before it; a new one has none."""
        self.close()
        self.open_session()

    def window_manager(self):
        return next(p for p in self.t.session.procs if p.args[0] == "openbox")

    def pause_window_manager(self):
        """Stops openbox while the wheel turns. The toolkits set
        _NET_WM_USER_TIME on every wheel event, and openbox reads each change
        back with two round trips, some 2,000 a second: it would compete with
        the program for the X server, and lag long after the injection."""
        os.kill(self.window_manager().pid, signal.SIGSTOP)

    def resume_window_manager(self):
        """Lets openbox go on and waits until it has caught up."""
        pid = self.window_manager().pid
        os.kill(pid, signal.SIGCONT)
        wait_idle(pid, quiet=0.3, timeout=300)

    def close(self):
        if self.t.wine:
            wine_finish(self.t.env)
        self.t.session.close()

    def argv(self, program, *args):
        return (["wine", program] if self.t.wine else [program]) + list(args)

    def path(self, name):
        self.serial += 1
        return os.path.join(self.t.tmp, f"{self.serial}-{name}")

    def host_path(self, path):
        return windows_path(path) if self.t.wine else path

    # --- input ---------------------------------------------------------------

    def inject(self, *options, times=None):
        """Runs xinject; returns the seconds it took."""
        argv = [self.xinject, *map(str, options)]
        if times is not None:
            argv += ["--times", times]
        if self.t.wine:
            argv += ["--clock", "raw"]
        start = time.monotonic()
        r = subprocess.run(argv, env=self.t.session.env, capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            raise Failure(f"xinject failed: {r.stderr.strip()}")
        return time.monotonic() - start

    def pointer_to(self, window):
        x, y, w, h = self.t.session.x.geometry(window)
        self.inject("--count", 0, "--at", f"{x + w // 2},{y + h // 2}")

    def turn(self, proc, options, times, backlog):
        """The notches, once the program has had SETTLE seconds with the
        pointer still in its window; with backlog, all queued up while the
        program is stopped, and drained once it goes on."""
        time.sleep(SETTLE)
        self.pause_window_manager()
        if backlog:
            os.kill(proc.pid, signal.SIGSTOP)
        try:
            return self.inject(*options, times=times)
        finally:
            if backlog:
                os.kill(proc.pid, signal.SIGCONT)

    def memory_at_rest(self, proc, window):
        """The program's anonymous memory once it has had SETTLE seconds with
        the pointer in its window, the window manager is stopped for good and
        the program has come to rest."""
        self.pointer_to(window)
        time.sleep(SETTLE)
        self.pause_window_manager()
        wait_idle(proc.pid)
        return anonymous_bytes(proc.pid)

    # --- the two programs under one injection -------------------------------

    def dravin_run(self, name, options, count, timed=False, backlog=False):
        t = self.t
        sent = self.path("sent.txt")
        log = self.path("recorded.txt")
        env = t.env
        t.program = self.timed if timed else self.shipped
        if timed:
            t.env = dict(env, DRAVIN_TIMES_FILE=self.host_path(log))
        try:
            app = dravin_e2e.Dravin(t, name)
        finally:
            t.env, t.program = env, self.shipped
        prompt = app.wait_prompt()
        self.pointer_to(app.window)
        injected = self.turn(app.proc, ["--count", count, *options], sent, backlog)

        # The view shows the prompt until the flick ends, 100 to 200 ms after
        # its last sample, and is repainted with the polyline then.
        wait_for("the end of the flick", lambda: app.shot("flick").rgb != prompt.rgb, 120, 0.1)
        fields = None
        if not (timed and backlog):
            self.resume_window_manager()
            path = self.path("saved.txt")
            t.save_as(app, path, expect_prompt=False)
            data = t.read_saved(path)
            os.remove(path)
            lines = data[:-2].split(b"\r\n")
            fields = [tuple(int(v) for v in line.split(b"\t")) for line in lines]
            t.session.activate(app.window)
        # After a backlog the Save dialog would wait for openbox to catch
        # up; the menu needs no window manager, and the clock's log tells
        # how many samples were recorded, and when.
        t.menu("f", "x")
        app.wait_exit("File, Exit", timeout=20)
        recorded = None
        if timed:
            recorded = wait_for("the program's clock readings", lambda: os.path.exists(log) and read_numbers(log), 10)
            os.remove(log)
        if fields is None:
            n = len(recorded)
            run = Run("dravin", n, (recorded[-1] - recorded[0]) // 1000, n == count,
                      read_numbers(sent), recorded, injected)
        else:
            n, last_total = len(fields), fields[-1][2]
            ok = n == count and last_total == count * NOTCH and all(f[1] == NOTCH for f in fields)
            run = Run("dravin", n, fields[-1][0] * 1000, ok, read_numbers(sent), recorded, injected)
            run.times_ms = [f[0] for f in fields]
        os.remove(sent)
        return run

    def start_bare(self, name, out, times=None):
        t, s = self.t, self.t.session
        extra = ["--times", self.host_path(times)] if times else []
        p = s.spawn(self.argv(self.bare, *extra, self.host_path(out)), log=f"{name}.log", env=t.env)
        window = s.wait_window("Bare", timeout=60, proc=p)
        s.activate(window)
        wait_for("the bare window's text", lambda: self.painted(window), 15)
        return p, window

    def bare_report(self, out):
        # It reports once the wheel has been still for 300 ms: all is drained.
        wait_for("the bare window's count", lambda: os.path.exists(out) and open(out).read().endswith("\n"), 120)
        fields = read_numbers(out)
        os.remove(out)
        return fields

    def bare_run(self, name, options, count, backlog=False):
        t, s = self.t, self.t.session
        out, times, sent = self.path("bare.out"), self.path("bare-times.txt"), self.path("sent.txt")
        p, window = self.start_bare(name, out, times)
        self.pointer_to(window)
        injected = self.turn(p, ["--count", count, *options], sent, backlog)
        fields = self.bare_report(out)
        if backlog:
            stop_group(p)  # it has written all it has to tell
        else:
            self.resume_window_manager()
            s.close_window(window)
            p.wait(20)
        recorded = read_numbers(times)
        os.remove(times)
        n, span_us = fields[0], fields[1]
        ok = n == count and (len(fields) < 3 or fields[2] == count * NOTCH)
        run = Run("bare", n, span_us, ok, read_numbers(sent), recorded, injected)
        os.remove(sent)
        return run

    # --- startup -------------------------------------------------------------------

    def painted(self, window):
        """True once the middle of the window shows dark text on a light
        background. A window mapped before it has painted shows up black on
        this X server, which is dark too but not mostly light."""
        x = self.t.session.x
        try:
            _, _, w, h = x.geometry(window)
            bw, bh = min(260, w), min(80, h)
            cx, cy = w // 2, h // 2 + 10
            pix = x.get_image(window, cx - bw // 2, cy - bh // 2, bw, bh)
        except XError:
            return False
        # The green of each pixel stands for its grey level (text and
        # backgrounds are grey); counted in C, so that a poll stays short.
        green = pix[1::3]
        dark = len(green) - green.translate(DARK).count(0)
        light = len(green) - green.translate(LIGHT).count(0)
        return dark >= 20 and light >= 0.8 * len(green)

    def startup_once(self, argv, title, env):
        s = self.t.session
        start = time.monotonic()
        p = s.spawn(argv, env=env)
        window = None
        while True:
            if p.poll() is not None:
                raise Failure(f"{argv[0]} exited with {p.returncode} during start-up")
            if window is None:
                window = s.find_window(title)
                if window is not None:
                    found = time.monotonic() - start
            if window is not None and self.painted(window):
                break
            if time.monotonic() - start > 30:
                raise Failure(f"{argv[0]} showed no painted window in 30 s")
            time.sleep(0.002)
        elapsed = time.monotonic() - start
        s.close_window(window)
        try:
            p.wait(10)
        except Exception:
            stop_group(p)
        return elapsed, found


# --- the rate ladder ---------------------------------------------------------------


def describe(run, count):
    lat = run.latencies()
    text = (f"{run.who}: {run.count}/{count} recorded ({run.count / count * 100:.1f} %), "
            f"{run.rate:,.0f} events/s")
    if lat:
        text += f", latency median {ms(statistics.median(lat))} ms, p99 {ms(percentile(lat, 99))} ms"
    return text + ("" if run.ok else "  <-- MISSING OR WRONG SAMPLES")


def ladder_step(b, label, rate, count, backlog, runs):
    options = ["--rate", rate] if rate else []
    how = ("queued while the program is stopped" if backlog else
           f"at {rate:,} per second" if rate else "as fast as the X server takes them")
    say(f"  step {label}: {count:,} notches {how}, {runs} runs")
    label_ = label
    label = label.replace(",", "").replace("/", "-per-")
    def renewed(result):
        if backlog:
            b.renew_session()
        return result

    bares = [renewed(b.bare_run(f"{label}-bare-0", options, count, backlog))]
    say(f"    {describe(bares[0], count)}")
    dravins, ratios, drifts = [], [], []
    for run in range(runs):
        d = renewed(b.dravin_run(f"{label}-dravin-{run}", options, count, timed=True, backlog=backlog))
        say(f"    {describe(d, count)}")
        bare = renewed(b.bare_run(f"{label}-bare-{run + 1}", options, count, backlog))
        say(f"    {describe(bare, count)}")
        floor = math.sqrt(bares[-1].rate * bare.rate)
        drifts.append(abs(math.log(bare.rate / bares[-1].rate)))
        ratios.append(d.rate / floor)
        bares.append(bare)
        dravins.append(d)
    ratio = statistics.median(ratios)
    ok = all(r.ok for r in dravins)

    def share(rs):
        return min(r.count / count for r in rs) * 100

    def lat(rs):
        values = [v for r in rs for v in r.latencies()]
        return (statistics.median(values), percentile(values, 99)) if values else None

    row = dict(label=label_, ratio=ratio, dravin_rate=statistics.median(r.rate for r in dravins),
               bare_rate=statistics.median(r.rate for r in bares), dravin_share=share(dravins),
               bare_share=share(bares), dravin_lat=None if backlog else lat(dravins),
               bare_lat=None if backlog else lat(bares),
               drift=math.exp(statistics.median(drifts)) * 100 - 100, ok=ok)
    runs_text = ", ".join(f"{r:.3f}" for r in ratios)
    say(f"    ratio dravin/bare rate = {ratio:.3f} (target >= 0.9)"
        f"{'' if ratio >= 0.9 else '  <-- BELOW TARGET'}  [runs: {runs_text}; the bare window's "
        f"rate changed by a median {row['drift']:.0f} % from one of its runs to the next]")
    return row


def ladder_bench(args, wine):
    label = "Wine" if wine else "Linux"
    runs = args.wine_runs if wine else args.runs
    b = Bench(args, wine, os.path.join(args.out, "wine" if wine else "linux"))
    rows = []
    try:
        say(f"burst ladder ({label}): dravin against the bare "
            f"{'Win32' if wine else 'Qt'} window")
        steps = [s for s in LADDER if not args.steps or s[0] in args.steps]
        for step in steps:
            rows.append(ladder_step(b, *step, runs))
    finally:
        b.close()
    say(f"summary ({label}): step | recorded dravin, bare | rate dravin, bare | ratio | "
        f"latency median/p99 dravin; bare")
    for r in rows:
        def lat(v):
            return f"{ms(v[0])}/{ms(v[1])} ms" if v else "-"
        say(f"  {r['label']:>11} | {r['dravin_share']:.0f} %, {r['bare_share']:.0f} % | "
            f"{r['dravin_rate']:,.0f}, {r['bare_rate']:,.0f} events/s | {r['ratio']:.3f} | "
            f"{lat(r['dravin_lat'])}; {lat(r['bare_lat'])}")
    worst = min(r["ratio"] for r in rows)
    say(f"ratio dravin/bare rate = {worst:.3f} at the slowest step (target >= 0.9)"
        f"{'' if worst >= 0.9 else '  <-- BELOW TARGET'}  [{label}]")
    complete = all(r["ok"] and r["dravin_share"] == 100 for r in rows)
    say(f"samples recorded / notches sent = {'100 %' if complete else 'SHORT'} at every step "
        f"(target 100 %){'' if complete else '  <-- BELOW TARGET'}  [{label}]")
    return complete


# --- timestamp fidelity ---------------------------------------------------------------


def strays(sent, recorded):
    """(recorded_i - recorded_0) - (sent_i - sent_0) for every notch, ns."""
    n = min(len(sent), len(recorded))
    return [(recorded[i] - recorded[0]) - (sent[i] - sent[0]) for i in range(n)]


def spread(values):
    values = [abs(v) for v in values]
    return (f"median {ms(statistics.median(values))}, p99 {ms(percentile(values, 99))}, "
            f"worst {ms(max(values))} ms")


def fidelity_line(who, sent, recorded):
    """How far the recorded times stray from the send times, each from the
    first notch (what the file shows), and once the median offset is taken
    off (a first notch recorded late shifts all the others)."""
    d = strays(sent, recorded)
    offset = statistics.median(d)
    return (f"    {who:<24} from the first: {spread(d)}; less the median offset "
            f"({ms(offset)} ms): {spread([v - offset for v in d])}")


def fidelity_bench(args, wine):
    label = "Wine" if wine else "Linux"
    b = Bench(args, wine, os.path.join(args.out, "fidelity-wine" if wine else "fidelity"))
    ok = True
    try:
        say(f"timestamp fidelity ({label}): recorded times against the notches' send times; "
            f"the program's file has whole milliseconds, so the bare window's times are also "
            f"shown cut to whole milliseconds")
        for n, (name, options, count) in enumerate(SCHEDULES):
            d = b.dravin_run(f"fidelity-{n}-dravin", options, count)
            bare = b.bare_run(f"fidelity-{n}-bare", options, count)
            ok = ok and d.ok and bare.ok
            say(f"  {name}, {count} notches:")
            if d.ok:
                say(fidelity_line("dravin (its file)", d.sent, [t * 1000000 for t in d.times_ms]))
            else:
                say(f"    dravin recorded {d.count} of {count}  <-- MISSING OR WRONG SAMPLES")
            say(fidelity_line("bare window", bare.sent, bare.recorded))
            say(fidelity_line("bare window, whole ms", bare.sent,
                              [t // 1000000 * 1000000 for t in bare.recorded]))
            say(f"    (the injector's sends strayed from the schedule by "
                f"{spread(schedule_strays(d.sent, options))})")
    finally:
        b.close()
    return ok


def schedule_strays(sent, options):
    """How far the injector's send times lie from the schedule it was given."""
    opts = dict(zip(options[::2], options[1::2]))
    if "--rate" in opts:
        step = 1e9 / int(opts["--rate"])
        due = [sent[0] + round(i * step) for i in range(len(sent))]
    else:
        burst, gap = int(opts["--burst"]), int(opts["--gap"]) * 1000000
        due = [sent[0] + (i // burst) * gap for i in range(len(sent))]
    return [abs(s - d) for s, d in zip(sent, due)]


# --- memory ---------------------------------------------------------------------------


def anonymous_bytes(pid):
    """The process's anonymous memory in RAM (heap and private mappings)."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Anonymous:"):
                return int(line.split()[1]) * 1024
    raise Failure(f"no Anonymous line in /proc/{pid}/smaps_rollup")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wait_idle(pid, quiet=0.5, timeout=120):
    """Waits until the process has used no processor time for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last, since = cpu_ticks(pid), time.monotonic()
    while time.monotonic() - since < quiet:
        if time.monotonic() > deadline:
            raise Failure("the program did not come to rest")
        time.sleep(0.05)
        now = cpu_ticks(pid)
        if now != last:
            last, since = now, time.monotonic()


def memory_bench(args):
    """Each program in a session of its own, whose window manager stays
    stopped from the first notch on (it is not needed once the window has
    the focus): after a million notches it would lag for minutes."""
    rows = []
    sizes = [n for n in MEMORY_SIZES if n <= args.memory_max]
    say(f"memory: anonymous memory grown by a flick of N notches sent at {args.memory_rate:,} per "
        f"second, per notch, against the bare Qt window under the same injection")
    for n in sizes:
        repeats = 3 if n == sizes[-1] else 1
        b = Bench(args, False, os.path.join(args.out, f"memory-{n}"))
        try:
            app = dravin_e2e.Dravin(b.t, f"memory-{n}")
            app.wait_prompt()
            base = b.memory_at_rest(app.proc, app.window)
            grown = []
            for _ in range(repeats):
                b.inject("--count", n, "--rate", args.memory_rate)
                wait_idle(app.proc.pid)
                grown.append(anonymous_bytes(app.proc.pid) - base)
        finally:
            b.close()
        b = Bench(args, False, os.path.join(args.out, f"memory-bare-{n}"))
        try:
            out = b.path("bare.out")
            p, window = b.start_bare(f"memory-bare-{n}", out)
            bare_base = b.memory_at_rest(p, window)
            b.inject("--count", n, "--rate", args.memory_rate)
            counted = b.bare_report(out)[0]
            wait_idle(p.pid)
            bare_grown = anonymous_bytes(p.pid) - bare_base
        finally:
            b.close()
        per, bare_per = grown[0] / n, bare_grown / n
        extra = ""
        if repeats > 1:
            extra = ("; flicks 2 and 3 of the same size added "
                     + " and ".join(f"{(g - f) / 1024:+,.0f} KiB" for f, g in zip(grown, grown[1:])))
        say(f"  {n:>9,} samples: dravin {per:.2f} bytes/sample ({grown[0] / 1024:,.0f} KiB), "
            f"bare window {bare_per:.2f} bytes/notch ({bare_grown / 1024:,.0f} KiB, "
            f"{counted} wheel events), difference {per - bare_per:.2f} bytes/sample{extra}")
        rows.append((n, per, bare_per, grown))
    n, per, bare_per, grown = rows[-1]
    say(f"bytes per sample at {n:,} = {per:.2f} (target <= 16; the bare window's "
        f"{bare_per:.2f}){'' if per <= 16 else '  <-- ABOVE TARGET'}")
    # A leak grows with every flick; a one-off (the toolkit's queue grown
    # once while the machine was busy) does not come back.
    again = grown[-1] - grown[-2] if len(grown) > 1 else 0
    say(f"growth by the last of three flicks of {n:,} = {again / 1024:+,.0f} KiB "
        f"(target: none beyond 1 % of the first flick's)"
        f"{'' if again <= 0.01 * grown[0] else '  <-- GROWS'}")
    return per <= 16 and again <= 0.01 * grown[0]


# --- startup ----------------------------------------------------------------------------


def startup_bench(args):
    b = Bench(args, False, os.path.join(args.out, "startup"))
    try:
        env = b.t.env
        dravin, bare = [], []
        # One warm-up each, so that both start from a warm disk cache.
        b.startup_once([b.t.program], "Dravin", env)
        b.startup_once([b.bare], "Bare", env)
        dravin_found, bare_found, menu = [], [], []
        for _ in range(args.startup_runs):
            painted, found = b.startup_once([b.t.program], "Dravin", env)
            dravin.append(painted)
            dravin_found.append(found)
            painted, found = b.startup_once([b.bare], "Bare", env)
            bare.append(painted)
            bare_found.append(found)
            menu.append(b.startup_once([b.bare, "--menu"], "Bare", env)[0])
        md, mb = statistics.median(dravin), statistics.median(bare)

        def msl(values):
            return ", ".join(f"{v * 1000:.0f}" for v in values)
        say(f"startup to the painted text: dravin median {md * 1000:.0f} ms ({msl(dravin)}); "
            f"bare Qt window median {mb * 1000:.0f} ms ({msl(bare)})")
        say(f"  (the window was listed by the window manager after: dravin median "
            f"{statistics.median(dravin_found) * 1000:.0f} ms, bare "
            f"{statistics.median(bare_found) * 1000:.0f} ms)")
        say(f"  (for comparison, a bare Qt window with a menu bar like the program's: median "
            f"{statistics.median(menu) * 1000:.0f} ms)")
        ratio = md / mb
        say(f"ratio dravin/bare startup = {ratio:.3f} (target <= 1.2)"
            f"{'' if ratio <= 1.2 else '  <-- ABOVE TARGET'}")
    finally:
        b.close()
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("what", nargs="+", choices=["burst", "wine", "fidelity", "wine-fidelity", "memory",
                                                "startup"])
    build = os.path.join(ROOT, "build")
    ap.add_argument("--dravin", default=os.path.join(build, "linux", "dravin"))
    ap.add_argument("--timed", default=os.path.join(build, "linux", "bench", "timed", "dravin-timed"))
    ap.add_argument("--qt-bare", default=os.path.join(build, "linux", "bench", "qt-bare", "qt-bare"))
    ap.add_argument("--xinject", default=os.path.join(build, "linux", "bench", "inject", "xinject"))
    ap.add_argument("--exe", default=os.path.join(build, "windows", "Dravin.exe"))
    ap.add_argument("--wine-timed", default=os.path.join(build, "windows", "bench", "timed",
                                                          "dravin-timed.exe"))
    ap.add_argument("--wine-bare", default=os.path.join(build, "windows", "bench", "wine-bare",
                                                         "wine-bare.exe"))
    ap.add_argument("--out", default=os.path.join(build, "bench-process"))
    ap.add_argument("--runs", type=int, default=3, help="runs of each step of the Linux ladder")
    ap.add_argument("--wine-runs", type=int, default=5, help="runs of each step under Wine")
    ap.add_argument("--steps", nargs="*", help="only these steps of the ladder (by label)")
    ap.add_argument("--memory-max", type=int, default=MEMORY_SIZES[-1],
                    help="the largest flick of the memory benchmark")
    ap.add_argument("--memory-rate", type=int, default=30000,
                    help="notches per second of the memory benchmark: as fast as both programs keep "
                         "up with, so that no queue of the toolkit's grows")
    ap.add_argument("--startup-runs", type=int, default=9)
    args = ap.parse_args()
    ok = True
    for what in args.what:
        try:
            if what in ("burst", "wine"):
                ok = ladder_bench(args, what == "wine") and ok
            elif what in ("fidelity", "wine-fidelity"):
                ok = fidelity_bench(args, what == "wine-fidelity") and ok
            elif what == "memory":
                ok = memory_bench(args) and ok
            else:
                ok = startup_bench(args) and ok
        except Failure as e:
            say(f"{what}: FAILED: {e}")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
