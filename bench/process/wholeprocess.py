#!/usr/bin/env python3
"""Whole-process benchmarks of the real programs on a private X server, each
against a bare window of the same toolkit measured in the same run:

  burst    10,000 wheel clicks injected as fast as the X server takes them;
           dravin must record every one (10,000 lines, last total 1,200,000)
           and process them at >= 0.9 x the rate of a bare Qt window.
  wine     the same burst against Dravin.exe and a bare Win32 window under
           the same Wine.
  startup  launch to first painted window (the prompt's ink in the middle
           of the window), dravin against a bare Qt window drawing the same
           text; <= 1.2 x.

The rate of a program is the number of wheel events it processed per second
of wall time from its first to its last one, measured inside the program: for
dravin the saved file's first field is the time of each sample after the
first, for the bare windows their own clock. Both windows get the same size
and place and the pointer sits in the middle of each. On Linux both programs
usually just keep up with xdotool (the rate is then the injection's); under
Wine both fall behind it and the rate is their own.

The bursts alternate between the two programs, each started afresh, bare
window first and last (B D B D ... D B), and each burst of dravin is set
against the geometric mean of the bare window's bursts just before and just
after it: a drift of the machine's speed over the runs then falls on both
alike. The ratio printed is the median of these per-run ratios. Under Wine a
single burst is noisy (its rate varies by +-20 % or more from one start to
the next, both programs alike, with the load of the rest of the machine),
hence more runs there; how much the bare window's rate changed between the
two bursts around each run is printed as a measure of that noise.
"""

import argparse
import math
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import dravin_e2e  # noqa: E402
from xproto import XError  # noqa: E402
from xsession import Failure, stop_group, wait_for, windows_path, wine_finish, wine_prepare  # noqa: E402

CLICKS = 10000
NOTCH = 120
# Time for a program to finish what its start and the pointer's arrival set
# off before the burst begins, the same for both programs.
SETTLE = 0.5
# Byte maps of a grey level to 1 if it is dark (resp. light), else 0.
DARK = bytes(1 if v < 64 else 0 for v in range(256))
LIGHT = bytes(1 if v > 200 else 0 for v in range(256))


def say(msg):
    print(msg, flush=True)


class Bench:
    def __init__(self, program, wine, out, bare):
        args = argparse.Namespace(program=program, wine=wine, artefacts=out, source_dir=ROOT,
                                  wine_prefix=None, keep=False)
        self.t = dravin_e2e.Test(args)
        self.bare = os.path.abspath(bare)
        self.t.session = dravin_e2e.Session(workdir=os.path.join(self.t.out, "session"))
        s = self.t.session
        if wine:
            self.t.env = wine_prepare(s, os.path.join(os.path.dirname(self.t.out), "e2e-wineprefix"))
        else:
            self.t.env = s.env

    def close(self):
        if self.t.wine:
            wine_finish(self.t.env)
        self.t.session.close()

    def argv(self, program, *args):
        return (["wine", program] if self.t.wine else [program]) + list(args)

    # --- input ---------------------------------------------------------------

    def pointer_to(self, window):
        x, y, w, h = self.t.session.x.geometry(window)
        self.t.session.xdotool("mousemove", x + w // 2, y + h // 2)

    def burst(self):
        """CLICKS forward clicks, as fast as xdotool can send them, once the
        program has had SETTLE seconds with the pointer still in its window."""
        time.sleep(SETTLE)
        start = time.monotonic()
        self.t.session.xdotool("click", "--repeat", CLICKS, "--delay", 0, 4)
        return time.monotonic() - start

    # --- the two programs under the burst -----------------------------------------

    def dravin_burst(self, run):
        t = self.t
        app = dravin_e2e.Dravin(t, f"burst-dravin-{run}")
        prompt = app.wait_prompt()
        geometry = self.t.session.x.geometry(app.window)
        self.pointer_to(app.window)
        injected = self.burst()

        # The view shows the prompt until the flick ends, 100 to 200 ms after
        # its last sample, and is repainted with the polyline then.
        wait_for("the end of the burst's flick", lambda: app.shot("burst").rgb != prompt.rgb, 120, 0.1)
        path = os.path.join(t.tmp, f"burst-{run}.txt")
        t.save_as(app, path, expect_prompt=False)
        data = t.read_saved(path)
        lines = data[:-2].split(b"\r\n")
        fields = [tuple(int(v) for v in line.split(b"\t")) for line in lines]
        t.session.activate(app.window)
        t.menu("f", "x")
        app.wait_exit("File, Exit")
        os.remove(path)
        n, span_ms, last_total = len(fields), fields[-1][0], fields[-1][2]
        ok = n == CLICKS and last_total == CLICKS * NOTCH and all(f[1] == NOTCH for f in fields)
        rate = (n - 1) / (span_ms / 1000) if span_ms > 0 else float("inf")
        say(f"  dravin: {n} samples, last total {last_total}, {span_ms} ms first to last, "
            f"{rate:,.0f} events/s (injection took {injected * 1000:.0f} ms)"
            + ("" if ok else "  <-- MISSING OR WRONG SAMPLES"))
        return rate, ok, geometry

    def bare_burst(self, run, child=False):
        t, s = self.t, self.t.session
        out = os.path.join(t.tmp, f"bare-{run}-{int(child)}.out")
        extra = ["--child"] if child else []
        p = s.spawn(self.argv(self.bare, *extra, windows_path(out) if t.wine else out),
                    log=f"burst-bare-{run}.log", env=t.env)
        window = s.wait_window("Bare", timeout=60, proc=p)
        s.activate(window)
        wait_for("the bare window's text", lambda: self.painted(window), 15)
        geometry = s.x.geometry(window)
        self.pointer_to(window)
        injected = self.burst()
        # It reports once the wheel has been still for 300 ms: all is drained.
        wait_for("the bare window's count", lambda: os.path.exists(out) and open(out).read().endswith("\n"), 120)
        s.close_window(window)
        p.wait(20)
        with open(out) as f:
            fields = f.read().split()
        count, span_us = int(fields[0]), int(fields[1])
        rate = (count - 1) / (span_us / 1e6) if span_us > 0 else float("inf")
        extra = f", total {fields[2]}" if len(fields) > 2 else ""
        say(f"  bare{' with a child view' if child else ''}:   {count} wheel events{extra}, {span_us / 1000:.0f} ms first to last, "
            f"{rate:,.0f} events/s (injection took {injected * 1000:.0f} ms)")
        return rate, count, geometry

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


def burst_bench(args, wine):
    program = args.exe if wine else args.dravin
    bare = args.wine_bare if wine else args.qt_bare
    label = "Wine" if wine else "Linux"
    runs = args.wine_runs if wine else args.runs
    b = Bench(program, wine, os.path.join(args.out, "wine" if wine else "linux"), bare)
    ok_all = True
    try:
        how = "as fast as the X server takes them"
        say(f"burst ({label}): {CLICKS} wheel clicks {how}, {runs} runs")

        def bare_run(run):
            rate, count, geometry = b.bare_burst(run)
            if count < CLICKS:
                say(f"  (the bare window, too, missed {CLICKS - count} of the clicks)")
            return rate, geometry

        run_ratios, child_ratios, dravin_rates, drifts = [], [], [], []
        bare_rates = [bare_run(0)[0]]
        for run in range(runs):
            r_dravin, ok, g_dravin = b.dravin_burst(run)
            r_bare, g_bare = bare_run(run + 1)
            if g_bare[2:] != g_dravin[2:]:
                say(f"  (the windows differ in size: bare {g_bare[2]}x{g_bare[3]}, "
                    f"dravin {g_dravin[2]}x{g_dravin[3]})")
            ok_all = ok_all and ok
            floor = math.sqrt(bare_rates[-1] * r_bare)
            drifts.append(abs(math.log(r_bare / bare_rates[-1])))
            bare_rates.append(r_bare)
            dravin_rates.append(r_dravin)
            run_ratios.append(r_dravin / floor)
            say(f"  run {run + 1}: ratio {run_ratios[-1]:.3f} (to the bare window's "
                f"{floor:,.0f} events/s, which changed by {math.exp(drifts[-1]) * 100 - 100:.0f} % "
                f"meanwhile)")
            if wine and args.wine_child:
                child_ratios.append(b.bare_burst(run, child=True)[0] / r_bare)
        if child_ratios:
            say(f"  (for comparison, a bare window whose child view passes the wheel on to it, "
                f"as the program's does: median ratio to the bare window "
                f"{statistics.median(child_ratios):.3f})")
        ratio = statistics.median(run_ratios)
        q = statistics.quantiles(run_ratios, n=4) if len(run_ratios) > 1 else run_ratios * 3
        runs_text = ", ".join(f"{r:.3f}" for r in run_ratios)
        say(f"  median rates: dravin {statistics.median(dravin_rates):,.0f} events/s, bare "
            f"{statistics.median(bare_rates):,.0f} events/s; the runs' ratios have quartiles "
            f"{q[0]:.3f} and {q[2]:.3f}; the bare window's rate changed by a median "
            f"{math.exp(statistics.median(drifts)) * 100 - 100:.0f} % from one of its bursts "
            f"to the next")
        say(f"ratio dravin/bare rate = {ratio:.3f} (target >= 0.9)"
            f"{'' if ratio >= 0.9 else '  <-- BELOW TARGET'}  [{label}; runs: {runs_text}]")
    finally:
        b.close()
    return ok_all


def startup_bench(args):
    b = Bench(args.dravin, False, os.path.join(args.out, "startup"), args.qt_bare)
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

        def ms(values):
            return ", ".join(f"{v * 1000:.0f}" for v in values)
        say(f"startup to the painted text: dravin median {md * 1000:.0f} ms ({ms(dravin)}); "
            f"bare Qt window median {mb * 1000:.0f} ms ({ms(bare)})")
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
    ap.add_argument("what", nargs="+", choices=["burst", "wine", "startup"])
    ap.add_argument("--dravin", default=os.path.join(ROOT, "build", "linux", "dravin"))
    ap.add_argument("--qt-bare", default=os.path.join(ROOT, "build", "linux", "bench", "qt-bare", "qt-bare"))
    ap.add_argument("--exe", default=os.path.join(ROOT, "build", "windows", "Dravin.exe"))
    ap.add_argument("--wine-bare", default=os.path.join(ROOT, "build", "windows", "bench", "wine-bare",
                                                         "wine-bare.exe"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "bench-process"))
    ap.add_argument("--runs", type=int, default=5, help="runs of the Linux burst")
    ap.add_argument("--wine-runs", type=int, default=15, help="runs of the burst under Wine")
    ap.add_argument("--wine-child", action="store_true",
                    help="also a bare Win32 window with a child view, for comparison")
    ap.add_argument("--startup-runs", type=int, default=9)
    args = ap.parse_args()
    ok = True
    for what in args.what:
        try:
            if what == "burst":
                ok = burst_bench(args, False) and ok
            elif what == "wine":
                ok = burst_bench(args, True) and ok
            else:
                ok = startup_bench(args) and ok
        except Failure as e:
            say(f"{what}: FAILED: {e}")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
