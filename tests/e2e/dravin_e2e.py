#!/usr/bin/env python3
"""End-to-end test of the real program on a real X server.

Starts Xvfb and openbox, launches the program (the Linux executable, or
Dravin.exe under Wine with --wine) and checks, with injected input only:
the centred prompt, centred anew after a resize; File, Save greyed before the first flick; a flick of
injected wheel clicks drawn as its polyline (found in a screenshot, checked
column by column); Ctrl+S doing nothing; Save through the menu with the
keyboard into a fresh file, over an existing longer file (after the overwrite
question) and under a name with a non-ASCII letter, each file compared byte
for byte with the injected clicks; a save to /dev/full (Linux) reported in a
message; Cancel writing nothing; a second, backward
flick replacing the first in file and view; one sample per notch with Ctrl,
Shift or Alt held and none for a sideways tilt; Help, About calling $BROWSER with the program's web page;
File, Exit and the close box ending the program with exit code 0; two copies
side by side, each with its own flick.
"""

import argparse
import math
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from xsession import (Failure, Session, browser_calls, source_web_page,  # noqa: E402
                      wait_for, wait_settled, windows_path, wine_finish, wine_prepare)

TITLE = "Dravin"
NOTCH = 120
FLICK = [+NOTCH] * 5 + [-NOTCH] * 3     # button 4 is +120, button 5 is -120
BACKWARD_FLICK = [-NOTCH] * 3 + [+NOTCH] * 2   # a total below 0 draws above y = 10
# Clicks with each modifier held: a notch (buttons 4 and 5) is still one
# vertical notch, a sideways tilt (buttons 6 and 7) no sample at all. Alt
# comes last: released alone it puts a Win32 menu bar into its keyboard mode,
# whose menu loop takes the wheel until Escape.
KEYED_FLICK = [("Control_L", [4, 6]), ("Shift_L", [7, 4]), (None, [6, 7]), ("Alt_L", [7, 5, 6])]
BUTTON_DELTA = {4: +NOTCH, 5: -NOTCH}
# The view's part of a screenshot: below the menu bar.
VIEW_TOP = 30
LINE = re.compile(rb"(0|-?[1-9][0-9]*)\t(0|-?[1-9][0-9]*)\t(0|-?[1-9][0-9]*)")


def log(msg):
    print(f"[{time.strftime('%H:%M:%S')}] {msg}", flush=True)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


# --- checks of what the program shows and saves ------------------------------


def check_file(data, deltas):
    """The saved bytes against the injected deltas; returns the samples."""
    if not data.endswith(b"\r\n"):
        raise Failure("the saved file does not end with CR LF")
    lines = data[:-2].split(b"\r\n")
    if len(lines) != len(deltas):
        raise Failure(f"the saved file has {len(lines)} lines for {len(deltas)} wheel "
                      f"clicks:\n{data!r}")
    samples, total, last_ms = [], 0, None
    for i, (line, delta) in enumerate(zip(lines, deltas)):
        m = LINE.fullmatch(line)
        if not m:
            raise Failure(f"line {i + 1} of the saved file is not three TAB-separated "
                          f"numbers: {line!r}")
        ms, d, t = (int(v) for v in m.groups())
        total += delta
        if d != delta or t != total:
            raise Failure(f"line {i + 1}: delta {d} and total {t}, expected {delta} and "
                          f"{total}:\n{data!r}")
        if (i == 0 and ms != 0) or (last_ms is not None and ms < last_ms):
            raise Failure(f"line {i + 1}: time {ms} ms is out of order:\n{data!r}")
        last_ms = ms
        samples.append((ms, t))
    return samples

def check_polyline(img, samples, path):
    """Finds the view's origin by the polyline itself and checks that every
    sample point is drawn where the figure puts it."""
    pts = [(2 * ms + 10, trunc_div(total, 50) + 10) for ms, total in samples]
    first_y = pts[0][1]
    # First segment: vertical from (10, 10) to the first point, its end pixel
    # excluded; the next segment starts there.
    down = first_y >= 10
    first = range(10, first_y) if down else range(first_y + 1, 11)
    exact = [(10, y) for y in first] + pts[:-1]
    before = 9 if down else 11   # the pixel just beyond the start point
    # Between two points the line's pixels are the surface's choice: one
    # near the middle of each segment must be drawn.
    near = [((xa + xb) // 2, (ya + yb) // 2) for (xa, ya), (xb, yb) in zip(pts, pts[1:])]
    around = [(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
    found = []
    for oy in range(0, min(160, img.height)):
        for ox in range(0, min(60, img.width)):
            if not img.dark(ox + 10, oy + 10) or img.dark(ox + 10, oy + before) \
                    or img.dark(ox + 9, oy + 10):
                continue
            if all(img.dark(ox + x, oy + y) for x, y in exact) and \
                    all(any(img.dark(ox + x + dx, oy + y + dy) for dx, dy in around)
                        for x, y in near):
                found.append((ox, oy))
    if len(found) != 1:
        raise Failure(f"the polyline of {pts} is {'not' if not found else 'ambiguously'} "
                      f"in the screenshot {path} (matches at {found})")
    ox, oy = found[0]
    log(f"polyline found with the view's origin at ({ox}, {oy}) of the window")
    if ox != 2:
        raise Failure(f"the view's origin lies {ox} pixels inside the window's left edge; "
                      f"its sunken edge is 2 pixels ({path})")
    # Column by column, the drawn pixels follow the segments (a pixel of
    # slack for the surface's rounding) and leave no gap.
    xmax = max(x for x, _ in pts)
    ymax = max(max(y for _, y in pts), 10)
    if min(y for _, y in pts) < 0:
        raise Failure("this check needs a flick that stays inside the view")
    segs = [((10, 10), pts[0])] + list(zip(pts, pts[1:]))
    for x in range(0, xmax + 1):
        allowed = []
        for (xa, ya), (xb, yb) in segs:
            if not min(xa, xb) <= x <= max(xa, xb):
                continue
            if xa == xb:
                lo, hi = min(ya, yb), max(ya, yb)
            else:
                def at(u):
                    return ya + (u - xa) * (yb - ya) / (xb - xa)
                u0, u1 = max(x - 0.5, min(xa, xb)), min(x + 0.5, max(xa, xb))
                lo, hi = min(at(u0), at(u1)), max(at(u0), at(u1))
            allowed.append((math.floor(lo) - 1, math.ceil(hi) + 1))
        ys = [y for y in range(0, ymax + 3) if img.dark(ox + x, oy + y)]
        stray = [y for y in ys if not any(lo <= y <= hi for lo, hi in allowed)]
        if stray:
            raise Failure(f"pixels off the polyline at x = {x}, y = {stray} of the view "
                          f"({path}; expected the polyline of {pts})")
        if 10 <= x < xmax and not ys:
            raise Failure(f"the polyline has a gap at x = {x} of the view ({path}; "
                          f"expected {pts})")
    # Nothing else is drawn: no dark pixel right of the last point or below the figure.
    extra = img.count_dark(ox + xmax + 2, oy, img.width - 4, img.height - 4) + \
        img.count_dark(ox, oy + ymax + 2, img.width - 4, img.height - 4)
    if extra:
        raise Failure(f"{extra} dark pixels outside the polyline in {path}")
    return ox, oy

def check_prompt_centred(img, origin, path):
    """The prompt's ink lies about the middle of the view's inside."""
    ox, oy = origin
    right, bottom = img.width - ox, img.height - ox   # the view's 2-pixel edge
    xs, ys = [], []
    for y in range(oy, bottom):
        for x in range(ox, right):
            if img.dark(x, y):
                xs.append(x)
                ys.append(y)
    if not xs:
        raise Failure(f"no prompt in {path}")
    mx, my = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    vx, vy = (ox + right) / 2, (oy + bottom) / 2
    log(f"prompt ink {max(xs) - min(xs) + 1}x{max(ys) - min(ys) + 1} centred at "
        f"({mx - ox:g}, {my - oy:g}) of a {right - ox}x{bottom - oy} view")
    if abs(mx - vx) > 3 or abs(my - vy) > 4:
        raise Failure(f"the prompt is centred at ({mx - ox:g}, {my - oy:g}) of the view, "
                      f"not at its middle ({vx - ox:g}, {vy - oy:g}) ({path})")


class Dravin:
    """One run of the program under test."""

    def __init__(self, t, name, others=()):
        self.t = t
        s = t.session
        argv = ["wine", t.program] if t.wine else [t.program]
        self.proc = s.spawn(argv, log=f"{name}.log", env=t.env, cwd=t.tmp)
        self.window = s.wait_window(TITLE, timeout=60 if t.wine else 20, proc=self.proc,
                                    exclude=[o.window for o in others])
        t.mains.add(self.window)
        s.activate(self.window)
        log(f"{name}: window 0x{self.window:x} is up")

    def shot(self, name):
        return self.t.session.screenshot(self.window, self.t.artefact(name + ".ppm"))

    def centre_box(self, img):
        # The view fills the window below its menu bar: a box about its centre.
        cx, cy = img.width // 2, img.height // 2 + 10
        return cx - 130, cy - 40, cx + 130, cy + 40

    def has_prompt(self, img):
        return img.count_dark(*self.centre_box(img)) >= 20

    def wait_prompt(self):
        return self.settled("the prompt in the middle of the view", "prompt", self.has_prompt, 15)

    def settled(self, what, name, predicate, timeout=10):
        """The window's picture once it meets predicate and stays the same."""
        return wait_settled(what, lambda: self.shot(name), predicate, timeout)

    def wait_redrawn(self, before, name, predicate=lambda img: True):
        """The view's repaint at the end of a flick: the view's part of the
        picture unlike before, and settled."""
        def redrawn(img):
            start = VIEW_TOP * img.width * 3
            return ((img.width, img.height) != (before.width, before.height) or
                    img.rgb[start:] != before.rgb[start:]) and predicate(img)
        return self.settled("the view to show the finished flick", name, redrawn, 5)

    def wait_exit(self, how, timeout=5):
        start = time.monotonic()
        try:
            rc = self.proc.wait(timeout)
        except Exception:
            raise Failure(f"the program did not exit within {timeout} s after {how}")
        self.t.mains.discard(self.window)
        if rc != 0:
            raise Failure(f"the program exited with code {rc} after {how}, not 0")
        log(f"{how}: exit code 0 after {(time.monotonic() - start) * 1000:.0f} ms")


class Test:
    def __init__(self, args):
        self.args = args
        self.wine = args.wine
        self.program = os.path.abspath(args.program)
        self.out = os.path.abspath(args.artefacts)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        # Files the program saves live under /tmp, which Wine sees as Z:\tmp.
        self.tmp = tempfile.mkdtemp(prefix="dravin-e2e-", dir="/tmp")
        self.page = source_web_page(args.source_dir)
        self.session = None
        self.env = None
        self.mains = set()   # the main windows of the running copies

    def artefact(self, name):
        return os.path.join(self.out, name)

    def path_for_dialog(self, path):
        return windows_path(path) if self.wine else path

    # --- menu and dialogs ----------------------------------------------------

    def open_menu(self, mnemonic):
        """Alt and the menu's letter, once its popup is on the screen."""
        s = self.session
        before = set(s.x.popups())
        # On a loaded machine Wine can lose the key while its menu bar leaves
        # its keyboard mode: once the popup has had time to come, start again.
        for attempt in range(3):
            s.key(f"alt+{mnemonic}")
            try:
                wait_for(f"the menu of Alt+{mnemonic} to pop up",
                         lambda: set(s.x.popups()) - before, 10)
                return
            except Failure:
                if attempt == 2:
                    raise
                self.close_menus()

    def menu(self, mnemonic, item):
        self.open_menu(mnemonic)
        self.session.key(item)

    def close_menus(self):
        s = self.session
        for attempt in range(4):
            if not s.x.popups():
                break
            s.key("Escape")
            try:
                wait_for("the menu to close", lambda: not s.x.popups(), 1)
            except Failure:
                pass
        else:
            raise Failure("Escape did not close the menus")
        # A Win32 menu bar stays in its keyboard mode after its menu closed.
        s.key("Escape")

    def handled_so_far(self, app):
        """Returns once the program has handled the input sent before: the
        Help menu, which it opens only outside a modal loop, opens and closes.
        False when it did not open."""
        self.session.activate(app.window)
        try:
            self.open_menu("h")
        except Failure:
            return False
        self.close_menus()
        return True

    def new_windows(self, main):
        """Windows besides the main windows: dialogs and questions."""
        return [w for w in self.session.clients() if w != main and w not in self.mains]

    def open_save_dialog(self, app):
        s = self.session
        for attempt in range(3):
            s.activate(app.window)
            self.menu("f", "s")
            try:
                dialogs = wait_for("the Save dialog", lambda: self.new_windows(app.window), 10 if attempt else 6)
            except Failure:
                s.key("Escape")
                s.key("Escape")
                log("no Save dialog yet; trying the menu again")
                continue
            dialog = dialogs[-1]
            s.activate(dialog)
            # Fully drawn, its focus settled on the name box, before typing.
            wait_settled("the Save dialog to be drawn",
                         lambda: s.screenshot(dialog, self.artefact("dialog.ppm")),
                         lambda img: True, 5)
            return dialog
        raise Failure("File, Save (Alt+F, S) opened no dialog")

    def save_as(self, app, path, expect_prompt):
        """Saves through the menu into path; with expect_prompt, confirms the
        overwrite question the dialog must ask."""
        s = self.session
        self.open_save_dialog(app)
        s.type_text(self.path_for_dialog(path))
        prompted = False
        for attempt in range(4):
            before = self.new_windows(app.window)
            s.key("Return")
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                now = self.new_windows(app.window)
                if not now:
                    if expect_prompt and not prompted:
                        raise Failure(f"saving over the existing {path} asked no question")
                    return
                if len(now) > len(before):
                    # A question on top of the dialog: the overwrite prompt.
                    if not expect_prompt:
                        raise Failure(f"saving into the fresh {path} asked a question "
                                      f"(see {self.root_shot('unexpected-question')})")
                    prompted = True
                    for keys in (["y"], ["alt+y"], ["Return"]):
                        s.activate(now[-1])
                        s.key(*keys)
                        try:
                            wait_for("the overwrite question to close",
                                     lambda: len(self.new_windows(app.window)) < len(now), 2)
                            log(f"confirmed the overwrite question with {keys}")
                            break
                        except Failure:
                            log(f"the question did not take {keys}; trying another key")
                    else:
                        raise Failure("could not confirm the overwrite question")
                    before = self.new_windows(app.window)
                    deadline = time.monotonic() + 3
                    continue
                time.sleep(0.03)
            log("the Save dialog is still open; pressing Return again")
        raise Failure(f"the Save dialog did not close after typing {path} and Return "
                      f"(see {self.root_shot('dialog-stuck')})")

    def root_shot(self, name):
        path = self.artefact(name + ".ppm")
        try:
            self.session.screenshot("root", path)
        except Failure:
            pass
        return path

    def read_saved(self, path, old=None):
        def ready():
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                return None
            return data if data and data != old and data.endswith(b"\r\n") else None
        return wait_for(f"the saved file {path}", ready, 10)

    def flick(self, app, deltas, at=None):
        """Wheel clicks over the middle of the window (or at a point of the
        screen), about 8 ms apart."""
        self.clicks(app, [(None, [4 if d > 0 else 5]) for d in deltas], at)

    def clicks(self, app, groups, at=None):
        """Groups of wheel clicks over the middle of the window (or at a point
        of the screen), each group with its key held, about 8 ms apart."""
        s = self.session
        x, y, w, h = s.x.geometry(app.window)
        s.xdotool("mousemove", *(at or (x + w // 2, y + h // 2)))
        steps = []
        for key, buttons in groups:
            if key:
                steps += ["keydown", "--delay", "0", key]
            for i, b in enumerate(buttons):
                steps += (["sleep", "0.008"] if i else []) + ["mousedown", b, "mouseup", b]
            if key:
                steps += ["keyup", "--delay", "0", key]
            steps += ["sleep", "0.008"]
        s.xdotool(*steps[:-2])

    def beside_dialog(self, app):
        """Moves the open dialog away from the main window; returns a point
        of the main window's view that the dialog leaves uncovered."""
        s = self.session
        dialog = self.new_windows(app.window)[-1]
        mx, my, mw, mh = s.x.geometry(app.window)
        point = (mx + 20, my + mh - 20)
        _, _, dw, dh = s.x.geometry(dialog)
        s.xdotool("windowmove", dialog, s.size[0] - dw - 20, s.size[1] - dh - 40)

        def uncovered():
            dx, dy, dw, dh = s.x.geometry(dialog)
            return not (dx - 10 <= point[0] < dx + dw + 10 and dy - 40 <= point[1] < dy + dh + 10)
        wait_for("the Save dialog to move away from the main window", uncovered, 5)
        return point

    def save_failing(self, app, path):
        """Saves over a device that takes no data (Linux): after the overwrite
        question the program must say that the samples were not saved."""
        s = self.session
        dialog = self.open_save_dialog(app)
        s.type_text(path)
        s.key("Return")
        question = wait_for("the overwrite question", lambda: [w for w in self.new_windows(app.window)
                                                              if w != dialog], 5)[-1]
        s.activate(question)
        s.key("y")

        def box():
            now = self.new_windows(app.window)
            return now if len(now) == 1 and now[0] not in (dialog, question) else None
        message = wait_for(f"a message that saving to {path} failed", box, 10)[0]
        log(f"saving to {path} failed with a message titled {s.x.window_name(message)!r}")
        s.screenshot(message, self.artefact("save-failed.ppm"))
        s.activate(message)
        s.key("Return")
        wait_for("the message to close", lambda: not self.new_windows(app.window), 5)

    def cancel_save(self, app, path, meanwhile=None):
        """Types a name into the Save dialog (or calls meanwhile while it is
        open) and cancels it."""
        s = self.session
        self.open_save_dialog(app)
        if meanwhile:
            meanwhile()
        else:
            s.type_text(self.path_for_dialog(path))
        for attempt in range(4):
            s.key("Escape")   # a first one may only close the name completer
            try:
                wait_for("the Save dialog to close", lambda: not self.new_windows(app.window), 1.5)
                break
            except Failure:
                pass
        else:
            raise Failure("Escape did not close the Save dialog")
        if not self.handled_so_far(app):
            raise Failure("the program took no input after its Save dialog was cancelled")
        if path and os.path.exists(path):
            raise Failure(f"cancelling the Save dialog created {path}")

    # --- the scenario --------------------------------------------------------

    def run(self):
        self.session = Session(workdir=os.path.join(self.out, "session"))
        s = self.session
        log(f"X server {s.display}, program {self.program}")
        # A key for the non-ASCII letter of a file name, bound before the
        # program starts and reads the keyboard's layout. Wine ignores keys
        # outside the main block, so it goes on the (unused) grave accent key.
        subprocess.run(["xmodmap", "-e", "keycode 49 = eacute Eacute"], env=s.env, check=True)
        if self.wine:
            prefix = self.args.wine_prefix or os.path.join(os.path.dirname(self.out), "e2e-wineprefix")
            t = time.monotonic()
            self.env = wine_prepare(s, prefix)
            log(f"Wine prefix {prefix} ready in {time.monotonic() - t:.1f} s")
        else:
            self.env = s.env
        try:
            self.scenario()
            self.close_box()
        finally:
            if self.wine:
                wine_finish(self.env)

    def scenario(self):
        s = self.session
        app = Dravin(self, "dravin")
        prompt = app.wait_prompt()
        prompt_shot = self.artefact("prompt-first.ppm")
        prompt.save_ppm(prompt_shot)
        log("the prompt is shown")

        # A smaller frame: the view follows it and the prompt is centred anew.
        size = (prompt.width * 2 // 3, prompt.height * 2 // 3)
        s.xdotool("windowsize", app.window, *size)

        # The repaint of the whole view after the change of size, settled.
        resized_prompt = app.settled(
            "the resized window with its prompt", "prompt",
            lambda img: (img.width, img.height) != (prompt.width, prompt.height) and
            app.has_prompt(img))
        resized_shot = self.artefact("prompt-resized.ppm")
        resized_prompt.save_ppm(resized_shot)
        log(f"resized from {prompt.width}x{prompt.height} to "
            f"{resized_prompt.width}x{resized_prompt.height}")

        # Before the first flick File, Save is greyed: choosing it opens nothing.
        s.activate(app.window)
        self.menu("f", "s")
        self.close_menus()
        handled = self.handled_so_far(app)
        if self.new_windows(app.window) or not handled:
            raise Failure("File, Save opened a dialog before any flick")

        # The flick, over the view.
        self.flick(app, FLICK)
        img = app.wait_redrawn(resized_prompt, "flick", lambda img: not app.has_prompt(img))
        flick_shot = self.artefact("flick.ppm")
        log("the flick has ended and the view was repainted")

        # No accelerators: Ctrl+S opens nothing.
        s.key("ctrl+s")
        handled = self.handled_so_far(app)
        if self.new_windows(app.window) or not handled:
            raise Failure("Ctrl+S opened a window; the program has no accelerators")
        log("Ctrl+S did nothing")

        # Save into a fresh file.
        fresh = os.path.join(self.tmp, "flick-fresh.txt")
        self.save_as(app, fresh, expect_prompt=False)
        data = self.read_saved(fresh)
        samples = check_file(data, FLICK)
        log(f"saved {len(samples)} samples: {samples}")
        origin = check_polyline(img, samples, flick_shot)
        check_prompt_centred(prompt, origin, prompt_shot)
        check_prompt_centred(resized_prompt, origin, resized_shot)

        # Save over an existing, longer file: only the new lines remain.
        longer = os.path.join(self.tmp, "flick-old")
        old = b"".join(b"%d\t120\t%d\r\n" % (i, 120 * (i + 1)) for i in range(50))
        with open(longer, "wb") as f:
            f.write(old)
        self.save_as(app, longer, expect_prompt=True)
        got = self.read_saved(longer, old=old)
        if got != data:
            raise Failure(f"saving over a longer file left {got!r}, expected {data!r}")
        log("saved over a longer file after confirming")

        # A name with a non-ASCII letter saves to exactly that name.
        accented = os.path.join(self.tmp, "flick-\u00e9t\u00e9")
        self.save_as(app, accented, expect_prompt=False)
        got = self.read_saved(accented)
        names = sorted(os.listdir(self.tmp))
        if got != data or os.path.basename(accented) not in names:
            raise Failure(f"saving as {accented!r} gave the files {names!r}")
        log(f"saved under the name {os.path.basename(accented)!r}")

        # A save that cannot be written is reported, and the device stays one.
        if not self.wine:
            self.save_failing(app, "/dev/full")
            if not stat.S_ISCHR(os.stat("/dev/full").st_mode):
                raise Failure("saving to /dev/full replaced the device")

        # Cancel leaves the disk as it was.
        self.cancel_save(app, os.path.join(self.tmp, "flick-cancelled"))
        log("cancelling the Save dialog wrote nothing")

        # A new flick replaces the old one, in the file and in the view.
        s.activate(app.window)
        before = app.shot("before-second")
        self.flick(app, BACKWARD_FLICK)
        img = app.wait_redrawn(before, "flick-second")
        second = os.path.join(self.tmp, "flick-second")
        self.save_as(app, second, expect_prompt=False)
        samples = check_file(self.read_saved(second), BACKWARD_FLICK)
        log(f"the next flick saved {len(samples)} samples: {samples}")
        check_polyline(img, samples, self.artefact("flick-second.ppm"))

        # Keys held while the wheel turns change nothing: one sample per
        # notch, none for a tilt.
        s.activate(app.window)
        before = app.shot("before-keys")
        self.clicks(app, KEYED_FLICK)
        app.wait_redrawn(before, "flick-keys")
        # Alt pressed and released alone may leave the menu bar in its keyboard mode.
        s.key("Escape")
        s.key("Escape")
        keyed = os.path.join(self.tmp, "flick-keys")
        self.save_as(app, keyed, expect_prompt=False)
        expected = [BUTTON_DELTA[b] for _, buttons in KEYED_FLICK for b in buttons
                    if b in BUTTON_DELTA]
        keyed_data = self.read_saved(keyed)
        samples = check_file(keyed_data, expected)
        log(f"with Ctrl, Shift, Alt held, tilts between: {samples}")

        # While the File menu or the Save dialog is open the wheel goes nowhere.
        s.activate(app.window)
        self.open_menu("f")
        self.flick(app, [+NOTCH, -NOTCH, +NOTCH])
        self.close_menus()
        self.cancel_save(app, None, lambda: self.flick(app, [+NOTCH, +NOTCH],
                                                       self.beside_dialog(app)))
        after = os.path.join(self.tmp, "flick-after-menus")
        self.save_as(app, after, expect_prompt=False)
        got = self.read_saved(after)
        if got != keyed_data:
            raise Failure(f"the wheel turned while a menu or the Save dialog was open changed "
                          f"the samples to\n{got!r}\nfrom\n{keyed_data!r}")
        log("no sample while the File menu or the Save dialog was open")

        # Help, About: the web page goes to the browser, no window of its own.
        s.activate(app.window)
        self.menu("h", "a")
        wait_for("the browser to be called", lambda: os.path.exists(s.browser_log), 20)
        # Every call the command made has been started, and has ended.
        self.handled_so_far(app)
        wait_for("the browser calls to end",
                 lambda: not browser_calls(s.env["BROWSER"], self.page), 20)
        with open(s.browser_log) as f:
            called = f.read().splitlines()
        if called != [self.page]:
            raise Failure(f"Help, About called the browser with {called}, expected [{self.page!r}]")
        if self.new_windows(app.window):
            raise Failure("Help, About opened a window of the program's own")
        log(f"Help, About opened {self.page}")

        # File, Exit.
        s.activate(app.window)
        self.menu("f", "x")
        app.wait_exit("File, Exit")

    def close_box(self):
        """Two copies side by side, each with its own flick; then the close
        box of each, with its flick unsaved."""
        s = self.session
        first = Dravin(self, "dravin-first")
        first.wait_prompt()
        second = Dravin(self, "dravin-second", others=[first])
        second.wait_prompt()
        for app, deltas in ((first, [+NOTCH] * 3), (second, [-NOTCH])):
            s.activate(app.window)
            before = app.shot("before-copy")
            self.flick(app, deltas)
            app.wait_redrawn(before, "copy")
        for app, deltas in ((first, [+NOTCH] * 3), (second, [-NOTCH])):
            path = os.path.join(self.tmp, f"flick-{app.window:x}")
            self.save_as(app, path, expect_prompt=False)
            check_file(self.read_saved(path), deltas)
        log("two copies side by side kept a flick each")
        for app in (first, second):
            s.close_window(app.window)   # what the close box does: WM_DELETE_WINDOW
            app.wait_exit("the close box, with an unsaved flick")

def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--program", required=True)
    ap.add_argument("--wine", action="store_true", help="run the program under Wine")
    ap.add_argument("--wine-prefix")
    ap.add_argument("--source-dir", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    ap.add_argument("--artefacts", required=True, help="folder for screenshots and logs")
    ap.add_argument("--keep", action="store_true", help="keep the screenshots after a pass")
    args = ap.parse_args()
    if not os.path.exists(args.program):
        print(f"FAIL: {args.program} does not exist", flush=True)
        return 1
    t = Test(args)
    start = time.monotonic()
    try:
        t.run()
    except Failure as e:
        if t.session is not None:
            print(f"screenshot of the screen at the failure: {t.root_shot('failure')}")
        print(f"FAIL: {e}\n(artefacts in {t.out})", flush=True)
        return 1
    except Exception:
        traceback.print_exc()
        if t.session is not None:
            print(f"screenshot of the screen at the failure: {t.root_shot('failure')}")
        return 1
    finally:
        if t.session is not None:
            t.session.close()
    if not args.keep:
        shutil.rmtree(t.tmp, ignore_errors=True)
        for name in os.listdir(t.out):
            if name.endswith(".ppm"):
                os.remove(os.path.join(t.out, name))
    log(f"PASS in {time.monotonic() - start:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
