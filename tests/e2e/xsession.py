"""A private desktop for driving the programs: Xvfb on a free display, openbox
with no key or mouse bindings of its own, the programs started in it, and
everything torn down again however the run ends.
"""

import atexit
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from xproto import XConnection

OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
"""

BROWSER_SCRIPT = """#!/bin/sh
printf '%s\\n' "$1" >> "{log}"
"""


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout, interval=0.02):
    """Polls predicate until it gives something true; returns that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def wait_settled(what, shoot, predicate, timeout, interval=0.03):
    """Screenshots from shoot() until one meets predicate and the next one
    is the same picture: the program has finished drawing. Returns it."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        img = shoot()
        if last is not None and img.rgb == last.rgb and (img.width, img.height) == \
                (last.width, last.height) and predicate(img):
            return img
        last = img
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


class Image:
    """An RGB picture, from a binary PPM (P6) file or raw rows of pixels."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise Failure("screenshot is not an 8-bit P6 picture")
        w, h = int(fields[1]), int(fields[2])
        rgb = data[pos + 1:pos + 1 + w * h * 3]
        if len(rgb) != w * h * 3:
            raise Failure("screenshot is cut short")
        return cls(w, h, rgb)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def dark(self, x, y):
        p = self.pixel(x, y)
        return p is not None and p[0] + p[1] + p[2] < 192

    def count_dark(self, x0, y0, x1, y1):
        n = 0
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.rgb[(y * self.width) * 3:(y * self.width + self.width) * 3]
            for x in range(max(0, x0), min(self.width, x1)):
                if row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 192:
                    n += 1
        return n

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)


def start_bound(session):
    """Starts a session whose servers end with this process: at its exit, on
    SIGTERM, SIGINT or SIGHUP, and at once if the start itself fails."""
    atexit.register(session.close)

    def on_signal(signum, _frame):
        session.close()
        raise SystemExit(128 + signum)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, on_signal)
    try:
        session._start()
    except BaseException:
        session.close()
        raise


class Session:
    """Xvfb and openbox; programs started through it share its environment
    and are ended with it."""

    def __init__(self, workdir=None, width=1280, height=1024):
        self.workdir = workdir or tempfile.mkdtemp(prefix="dravin-x-", dir="/tmp")
        os.makedirs(self.workdir, exist_ok=True)
        self.procs = []
        self.size = (width, height)
        self.display = None
        self.x = None
        self._closed = False
        start_bound(self)

    def _start(self):
        for tool in ("Xvfb", "openbox", "xdotool", "import"):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (scripts/deps.sh installs it)")
        # Xvfb picks a free display itself and tells its number through a pipe.
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(wfd)
        self.procs.append(xvfb)
        number = b""
        deadline = time.monotonic() + 20
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or xvfb.poll() is not None:
                    raise Failure("Xvfb did not start")
                # Never blocks past the deadline, however Xvfb fares.
                if not select.select([rfd], [], [], min(left, 0.5))[0]:
                    continue
                chunk = os.read(rfd, 16)
                if not chunk:
                    raise Failure("Xvfb did not report its display")
                number += chunk
        finally:
            os.close(rfd)
        self.display = ":" + number.decode().strip()
        self.x = wait_for("the X server", self._connect, 10)

        self.browser_log = os.path.join(self.workdir, "browser.log")
        browser = os.path.join(self.workdir, "browser.sh")
        with open(browser, "w") as f:
            f.write(BROWSER_SCRIPT.format(log=self.browser_log))
        os.chmod(browser, 0o755)

        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "SESSION_MANAGER",
                            "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION")}
        env.update(DISPLAY=self.display, LANG="C.UTF-8", LC_ALL="C.UTF-8", BROWSER=browser,
                   QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="1")
        runtime = os.path.join(self.workdir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
        self.env = env

        rc = os.path.join(self.workdir, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        self.spawn(["openbox", "--config-file", rc], log="openbox.log")
        wait_for("openbox", lambda: self.x.get_property(self.x.root, "_NET_SUPPORTING_WM_CHECK"), 10)

    def _connect(self):
        try:
            return XConnection(self.display)
        except OSError:
            return None

    def spawn(self, argv, log=None, env=None, stdout=None, **kw):
        """Starts a program on the display, in a process group of its own."""
        out = stdout
        if out is None:
            out = open(os.path.join(self.workdir, log), "ab") if log else subprocess.DEVNULL
        p = subprocess.Popen(argv, env=env or self.env, stdout=out, stderr=subprocess.STDOUT
                             if out is not subprocess.DEVNULL else subprocess.DEVNULL,
                             stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self.x is not None:
            try:
                self.x.close()
            except OSError:
                pass
        # Programs first, the X server last.
        for p in reversed(self.procs):
            stop_group(p)

    # --- input and windows -------------------------------------------------

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                           text=True, timeout=60)
        if check and r.returncode != 0:
            raise Failure(f"xdotool {' '.join(map(str, args))} failed: {r.stderr.strip()}")
        return r.stdout

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "8", text)

    def clients(self):
        return self.x.client_list()

    def find_window(self, title, exclude=()):
        for w in self.clients():
            if w not in exclude and self.x.window_name(w) == title:
                return w
        return None

    def wait_window(self, title, timeout=30, proc=None, exclude=()):
        """A managed window of that title, other than those in exclude."""
        def look():
            if proc is not None and proc.poll() is not None:
                raise Failure(f"the program exited with code {proc.returncode} before its "
                              f"window \"{title}\" appeared")
            return self.find_window(title, exclude)
        return wait_for(f"the window \"{title}\"", look, timeout)

    def activate(self, window):
        self.xdotool("windowactivate", "--sync", window, check=False)
        try:
            wait_for("the window to become active", lambda: self.x.active_window() == window, 5)
        except Failure:
            self.xdotool("windowfocus", "--sync", window, check=False)

    def screenshot(self, window, path):
        """The window's inside, through ImageMagick's import."""
        for attempt in range(10):
            r = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:" + path],
                               env=self.env, capture_output=True, timeout=30)
            if r.returncode == 0:
                break
            # A window being mapped or resized cannot be read for a moment.
            time.sleep(0.1)
        else:
            raise Failure(f"import failed: {r.stderr.decode(errors='replace').strip()}")
        with open(path, "rb") as f:
            return Image.from_ppm(f.read())

    def close_window(self, window):
        self.x.close_window(window)


def stop_group(p, grace=2.0):
    """Ends a process started by spawn, with its whole group."""
    if p.poll() is None:
        try:
            os.killpg(p.pid, signal.SIGTERM)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            p.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        pass


# --- Wine ----------------------------------------------------------------------

def wine_env(session, prefix):
    env = dict(session.env)
    env.update(WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    return env


def wine_prepare(session, prefix):
    """Creates the Wine prefix once (it is kept for later runs) and starts
    its server, so that the programs start at their own pace."""
    if shutil.which("wine") is None:
        raise Failure("wine is not installed (scripts/deps.sh installs it)")
    env = wine_env(session, prefix)
    if not os.path.exists(os.path.join(prefix, "system.reg")):
        os.makedirs(prefix, exist_ok=True)
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=180, check=False)
        subprocess.run(["wineserver", "-w"], env=env, timeout=180, check=False)
    # A persistent wineserver for this session; ended by wine_finish.
    subprocess.run(["wineserver", "-p"], env=env, timeout=30, check=False)
    subprocess.run(["wineboot"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120, check=False)
    return env


def wine_finish(env):
    subprocess.run(["wineserver", "-k"], env=env, timeout=30, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def browser_calls(browser, page):
    """Processes still carrying the web page to the test's browser script."""
    mark = b"BROWSER=" + browser.encode() + b"\0"
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if page.encode() not in f.read():
                    continue
            with open(f"/proc/{pid}/environ", "rb") as f:
                if mark in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def source_web_page(source_dir):
    """The web page address the program opens, from its one definition."""
    with open(os.path.join(source_dir, "app", "dravin.h"), encoding="utf-8") as f:
        m = re.search(r'kDravinWebPage\[\]\s*=\s*L"([^"]*)"', f.read())
    if not m:
        raise Failure("kDravinWebPage not found in app/dravin.h")
    return m.group(1)
