#!/usr/bin/env python3
"""End-to-end test of the Linux program on a real Wayland compositor.

Starts sway headless (no X server, no Xwayland), launches the program with
nothing but WAYLAND_DISPLAY to go by and checks, with injected input only:
that it runs as a native Wayland window; the centred prompt; a flick of
injected wheel notches drawn as its polyline (found in a screenshot) and
saved through the menus with the keyboard into a file compared byte for
byte with the notches; one sample per notch with Ctrl, Shift, Alt or Alt
and Shift held, none for a sideways tilt with any of them held, and a
wheel value without a notch count recorded as the toolkit reports it; no
sample while the File menu or the Save dialog is open; Help, About calling
the desktop's browser ($BROWSER) with the program's web page; File, Exit ending
the program with exit code 0, as does the close box of another copy, and
of twelve copies closed together.

Exit code 77 (skipped) where the machine cannot run the compositor at all:
as root with no way to become an unprivileged user.
"""

import argparse
import os
import shutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from dravin_e2e import check_file, check_polyline, check_prompt_centred, log  # noqa: E402
from wlproto import (AXIS_HORIZONTAL, AXIS_VERTICAL, KEY_ENTER, KEY_ESC,  # noqa: E402
                     KEY_LEFTALT, KEY_LEFTCTRL, KEY_LEFTSHIFT, KEYS)
from wlsession import Skip, WaylandSession  # noqa: E402
from xsession import (Failure, browser_calls, source_web_page, wait_for,  # noqa: E402
                      wait_settled)

SKIPPED = 77
TITLE = "Dravin"
NOTCH = 120
# A notch of the compositor's wheel is 15 of its units, positive towards
# the user: the opposite sign of the program's deltas.
UNITS = 15
FLICK = [+NOTCH] * 5 + [-NOTCH] * 3
COPIES = 12
# Each step: the keys held, the axis, the compositor's value, its notch
# count (None: a fine-grained value without one) and the sample it must
# give (None: none at all).
KEYED_STEPS = [
    ([KEY_LEFTCTRL], AXIS_VERTICAL, -UNITS, -1, +NOTCH),
    ([KEY_LEFTCTRL], AXIS_HORIZONTAL, UNITS, 1, None),
    ([KEY_LEFTSHIFT], AXIS_VERTICAL, UNITS, 1, -NOTCH),
    ([KEY_LEFTSHIFT], AXIS_HORIZONTAL, -UNITS, -1, None),
    ([KEY_LEFTALT], AXIS_VERTICAL, -UNITS, -1, +NOTCH),
    ([KEY_LEFTALT], AXIS_HORIZONTAL, UNITS, 1, None),
    ([KEY_LEFTALT], AXIS_HORIZONTAL, -UNITS, -1, None),
    ([KEY_LEFTALT, KEY_LEFTSHIFT], AXIS_VERTICAL, UNITS, 1, -NOTCH),
    ([KEY_LEFTALT, KEY_LEFTSHIFT], AXIS_HORIZONTAL, UNITS, 1, None),
    ([], AXIS_HORIZONTAL, UNITS, 1, None),
    # Without a notch count the toolkit makes 12 of its units of each of
    # the compositor's: 15 give 180, half a notch 90.
    ([], AXIS_VERTICAL, UNITS, None, -180),
    ([], AXIS_VERTICAL, -UNITS / 2, None, +90),
]


class Test:
    def __init__(self, args):
        self.program = os.path.abspath(args.program)
        self.app_id = args.app_id
        self.page = source_web_page(args.source_dir)
        self.out = os.path.abspath(args.artefacts)
        self.keep = args.keep
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.s = None
        self.proc = None
        self.main = None

    def artefact(self, name):
        return os.path.join(self.out, name)

    # --- windows and pictures ------------------------------------------------

    def others(self):
        """The program's windows besides its main window: dialogs."""
        return [w for w in self.s.windows() if w["id"] != self.main["id"]]

    def shot(self, name, rect=None):
        return self.s.screenshot(self.artefact(name + ".ppm"), rect or self.main["rect"])

    def menu_area(self):
        """Where the menus pop up: below the menu bar, at the window's left."""
        x, y, _, _ = self.main["rect"]
        return x, y, 300, 160

    def settled(self, what, name, predicate, timeout=10, rect=None):
        return wait_settled(what, lambda: self.shot(name, rect), predicate, timeout)

    def check_running(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program exited with code {self.proc.returncode}")

    def focus_main(self):
        def focused():
            self.check_running()
            return any(w["focused"] for w in self.s.windows() if w["id"] == self.main["id"])
        wait_for("the main window to have the focus", focused, 5)

    # --- input ---------------------------------------------------------------

    def wheel_steps(self, steps, gap=0.008):
        """Wheel events over the view, gap seconds apart, each with its keys held."""
        c = self.s.client
        for i, (held, axis, value, discrete, _sample) in enumerate(steps):
            if i:
                time.sleep(gap)
            for k in held:
                c.key_event(k, True)
            c.wheel(axis, value, discrete)
            for k in reversed(held):
                c.key_event(k, False)
        c.roundtrip()

    def flick(self, deltas):
        self.wheel_steps([([], AXIS_VERTICAL, -UNITS if d > 0 else UNITS,
                           -1 if d > 0 else 1, d) for d in deltas])

    def wait_flick_drawn(self, before, name):
        """The repaint at the flick's end: a settled picture of the view
        unlike the one before the flick."""
        return self.settled("the view to show the finished flick", name,
                            lambda img: img.rgb != before.rgb, 5)

    def open_menu(self, key):
        """Alt and the menu's letter; returns the menu area before it opened."""
        self.focus_main()
        closed = self.shot("menu-closed", self.menu_area())
        self.s.client.key(key, KEY_LEFTALT)
        self.settled("the menu to pop up", "menu-open", lambda img: img.rgb != closed.rgb, 5,
                     self.menu_area())
        return closed

    def close_menu(self, closed):
        c = self.s.client
        for attempt in range(3):
            c.key(KEY_ESC)
            try:
                self.settled("the menu to close", "menu-closing",
                             lambda img: img.rgb == closed.rgb, 2, self.menu_area())
                return
            except Failure:
                pass   # the menu bar itself may still be highlighted
        raise Failure("Escape did not close the menu")

    def open_save_dialog(self):
        self.open_menu(KEYS["f"][0])
        self.s.client.key(KEYS["s"][0])
        dialog = wait_for("the Save dialog", lambda: (self.check_running(), self.others())[1], 10)[-1]
        # The dialog has the focus and is fully drawn before typing.
        wait_for("the Save dialog to have the focus",
                 lambda: any(w["focused"] for w in self.others()), 5)
        self.settled("the Save dialog to be drawn", "dialog", lambda img: True, 10, dialog["rect"])
        return dialog

    def save_as(self, path):
        self.open_save_dialog()
        c = self.s.client
        c.type_text(path)
        for attempt in range(4):
            c.key(KEY_ENTER)   # a first one may only close the name completer
            try:
                wait_for("the Save dialog to close", lambda: not self.others(), 3)
                break
            except Failure:
                log("the Save dialog is still open; pressing Return again")
        else:
            raise Failure(f"the Save dialog did not close after typing {path} and Return")
        return self.read_saved(path)

    def read_saved(self, path):
        def ready():
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                return None
            return data if data.endswith(b"\r\n") else None
        return wait_for(f"the saved file {path}", ready, 10)

    # --- the scenario ----------------------------------------------------------

    def wait_exit(self, after):
        """The program ends within 5 s, with code 0."""
        try:
            rc = self.proc.wait(5)
        except Exception:
            raise Failure(f"the program did not exit within 5 s after {after}")
        if rc != 0:
            raise Failure(f"the program exited with code {rc} after {after}, not 0")

    def start_copy(self, log_name):
        """Starts the program and waits for its window and the prompt, the
        pointer over its view; returns the picture of the prompt."""
        s = self.s
        known = [w["id"] for w in s.windows()]
        self.proc = s.spawn([self.program], log=log_name)

        def window():
            self.check_running()
            return next((w for w in s.windows() if w["name"] == TITLE and w["id"] not in known),
                        None)
        self.main = wait_for(f"the window \"{TITLE}\"", window, 20)

        def prompt_drawn(img):
            cx, cy = img.width // 2, img.height // 2 + 10
            return img.count_dark(cx - 130, cy - 40, cx + 130, cy + 40) >= 20
        self.settled("the prompt in the middle of the view", "prompt", prompt_drawn, 15)
        # The wheel over the view's bottom right corner: the compositor draws
        # the pointer into the screenshots, and there only its tip shows, on
        # the view's edge, away from the figure. It moves only once the window
        # is drawn, so that the pointer surely enters it.
        x, y, w, h = self.main["rect"]
        s.client.move_to(x + w - 2, y + h - 2, *s.size)
        s.client.move_to(x + w - 1, y + h - 1, *s.size)
        return self.settled("the prompt with the pointer's tip", "prompt", prompt_drawn, 5)

    def run(self):
        # The desktop's folders, and the files the program saves, under /tmp:
        # short names to type, in the keyboard's reach.
        self.s = s = WaylandSession()
        log(f"sway on {s.socket}, program {self.program}"
            f"{' as user %d' % s.uid if s.as_user else ''}")
        self.program = s.reachable(self.program)
        prompt = self.start_copy("dravin.log")
        tree = s.swaymsg("-t", "get_tree")
        if '"shell": "xdg_shell"' not in tree:
            raise Failure("the program's window is not a native Wayland (xdg-shell) window")
        # The compositor finds the desktop entry by the window's app_id.
        if f'"app_id": "{self.app_id}"' not in tree:
            raise Failure(f"the window's app_id is not {self.app_id}, its desktop entry's name")
        log(f"window {self.main['rect']} is up on Wayland")
        prompt_shot = self.artefact("prompt-first.ppm")
        prompt.save_ppm(prompt_shot)

        # The flick, drawn and saved.
        self.flick(FLICK)
        img = self.wait_flick_drawn(prompt, "flick")
        flick_shot = self.artefact("flick.ppm")
        img.save_ppm(flick_shot)
        data = self.save_as(os.path.join(s.files, "first.txt"))
        samples = check_file(data, FLICK)
        log(f"saved {len(samples)} samples: {samples}")
        origin = check_polyline(img, samples, flick_shot)
        check_prompt_centred(prompt, origin, prompt_shot)

        # Keys held and sideways tilts: one sample per vertical notch.
        self.focus_main()
        before = self.shot("before-keys")
        self.wheel_steps(KEYED_STEPS)
        self.wait_flick_drawn(before, "keys")
        # Alt pressed and released may leave the menu bar highlighted.
        keyed = self.save_as(os.path.join(s.files, "keys.txt"))
        expected = [sample for *_, sample in KEYED_STEPS if sample is not None]
        samples = check_file(keyed, expected)
        log(f"with keys held and tilts between: {expected} as {samples}")

        # While the File menu or the Save dialog is open, the wheel goes nowhere.
        closed = self.open_menu(KEYS["f"][0])
        self.flick([+NOTCH])
        self.close_menu(closed)
        self.open_save_dialog()
        self.flick([+NOTCH])
        for attempt in range(4):
            s.client.key(KEY_ESC)
            try:
                wait_for("the Save dialog to close", lambda: not self.others(), 2)
                break
            except Failure:
                pass
        else:
            raise Failure("Escape did not close the Save dialog")
        again = self.save_as(os.path.join(s.files, "after-menus.txt"))
        if again != keyed:
            raise Failure(f"wheel notches while a menu or the Save dialog was open changed the "
                          f"samples:\n{again!r}\nafter\n{keyed!r}")
        log("no sample while the menu or the dialog was open")

        # Help, About: the web page goes to the desktop's browser.
        self.open_menu(KEYS["h"][0])
        s.client.key(KEYS["a"][0])
        wait_for("the browser to be called", lambda: os.path.exists(s.browser_log), 20)
        # The command has started every call it makes, and each has ended.
        closed = self.open_menu(KEYS["h"][0])
        self.close_menu(closed)
        wait_for("the browser calls to end",
                 lambda: not browser_calls(s.env["BROWSER"], self.page), 20)
        with open(s.browser_log) as f:
            called = f.read().splitlines()
        if called != [self.page]:
            raise Failure(f"Help, About called the browser with {called}, expected [{self.page!r}]")
        if self.others():
            raise Failure("Help, About opened a window of the program's own")
        log(f"Help, About opened {self.page}")

        # File, Exit.
        self.open_menu(KEYS["f"][0])
        s.client.key(KEYS["x"][0])
        self.wait_exit("File, Exit")
        log("File, Exit: exit code 0")

        # The close box of another copy, with its flick unsaved.
        prompt = self.start_copy("dravin-close.log")
        self.flick([-NOTCH] * 2)
        self.wait_flick_drawn(prompt, "close-flick")
        s.swaymsg(f"[con_id={self.main['id']}] kill")   # what the close box asks
        self.wait_exit("its close box")
        log("the close box, with an unsaved flick: exit code 0")

        # Copies started together and closed together: every one ends, with
        # code 0 (the toolkit's disconnection from the compositor once hung
        # a few exits in a hundred).
        known = [w["id"] for w in s.windows()]
        procs = [s.spawn([self.program], log=f"copy-{i}.log") for i in range(COPIES)]

        def all_up():
            for p in procs:
                if p.poll() is not None:
                    raise Failure(f"a copy exited with code {p.returncode} before its window came")
            up = [w for w in s.windows() if w["name"] == TITLE and w["id"] not in known]
            return up if len(up) == COPIES else None
        for w in wait_for(f"the windows of {COPIES} copies", all_up, 30):
            s.swaymsg(f"[con_id={w['id']}] kill")
        deadline = time.monotonic() + 10
        for p in procs:
            try:
                rc = p.wait(max(0.1, deadline - time.monotonic()))
            except Exception:
                raise Failure(f"{sum(q.poll() is None for q in procs)} of {COPIES} copies did not "
                              f"exit within 10 s after their close boxes")
            if rc != 0:
                raise Failure(f"a copy exited with code {rc} after its close box, not 0")
        log(f"{COPIES} copies closed together: each exited with code 0")


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--program", required=True)
    ap.add_argument("--artefacts", required=True, help="folder for screenshots and logs")
    ap.add_argument("--app-id", required=True, help="the application id the window must report")
    ap.add_argument("--source-dir", default=os.path.join(os.path.dirname(__file__), "..", ".."))
    ap.add_argument("--keep", action="store_true", help="keep the screenshots after a pass")
    args = ap.parse_args()
    if not os.path.exists(args.program):
        print(f"FAIL: {args.program} does not exist", flush=True)
        return 1
    t = Test(args)
    start = time.monotonic()
    try:
        t.run()
    except Skip as e:
        print(f"SKIP: {e}", flush=True)
        return SKIPPED
    except Failure as e:
        if t.s is not None:
            try:
                t.s.screenshot(t.artefact("failure.ppm"))
                print(f"screenshot of the output at the failure: {t.artefact('failure.ppm')}")
            except Failure:
                pass
        where = f" and {t.s.workdir}" if t.s is not None else ""
        print(f"FAIL: {e}\n(artefacts in {t.out}{where})", flush=True)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if t.s is not None:
            t.s.close()
    if not t.keep:
        shutil.rmtree(t.s.workdir, ignore_errors=True)
        for name in os.listdir(t.out):
            if name.endswith(".ppm"):
                os.remove(os.path.join(t.out, name))
    log(f"PASS in {time.monotonic() - start:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
