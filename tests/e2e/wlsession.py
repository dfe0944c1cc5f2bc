"""A private Wayland desktop for driving the program: sway on a headless
output of fixed size, with no Xwayland, run as an unprivileged user (sway
refuses to run as root) in a runtime folder of its own, so that copies of
this test running at once never meet. Input comes from a virtual pointer
and a virtual keyboard (wlproto), screenshots from grim, the list of
windows from sway's IPC.
"""

import glob
import json
import os
import shutil
import subprocess
import tempfile

from wlproto import WaylandClient
from xsession import BROWSER_SCRIPT, Failure, Image, start_bound, stop_group, wait_for

SWAY_CONFIG = """xwayland disable
output HEADLESS-1 resolution {width}x{height} position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
"""

# The user that runs the desktop and the program when the test runs as root.
NOBODY = 65534


class Skip(Exception):
    """The machine cannot run a Wayland desktop at all."""


def unprivileged_prefix():
    """The command prefix that runs a program as an unprivileged user: none
    when this is one already."""
    if os.getuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if setpriv is None:
        raise Skip("running as root without setpriv: no unprivileged user to run sway as")
    prefix = [setpriv, f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    r = subprocess.run(prefix + ["true"], capture_output=True, timeout=10)
    if r.returncode != 0:
        raise Skip(f"cannot switch to user {NOBODY}: {r.stderr.decode(errors='replace').strip()}")
    return prefix


class WaylandSession:
    def __init__(self, workdir=None, width=1280, height=1024):
        for tool in ("sway", "swaymsg", "grim"):
            if shutil.which(tool) is None:
                raise Failure(f"{tool} is not installed (scripts/deps.sh installs it)")
        self.as_user = unprivileged_prefix()
        self.uid = NOBODY if self.as_user else os.getuid()
        self.gid = NOBODY if self.as_user else os.getgid()
        # Folders the unprivileged user owns: the runtime folder (which must
        # be private to it), a home and the folder the program saves into.
        self.workdir = tempfile.mkdtemp(prefix="dravin-wl-", dir=workdir or "/tmp")
        self.size = (width, height)
        self.procs = []
        self.client = None
        self._closed = False
        start_bound(self)

    def private_dir(self, name, mode=0o700):
        path = os.path.join(self.workdir, name)
        os.makedirs(path, exist_ok=True)
        os.chmod(path, mode)
        os.chown(path, self.uid, self.gid)
        return path

    def _start(self):
        os.chmod(self.workdir, 0o755)
        self.runtime = self.private_dir("runtime")
        self.home = self.private_dir("home")
        self.files = self.private_dir("files", 0o755)
        self.shots = self.private_dir("shots", 0o755)
        # The desktop's web browser: a script that notes each address it gets.
        self.browser_log = os.path.join(self.private_dir("browser", 0o755), "browser.log")
        browser = os.path.join(self.workdir, "browser.sh")
        with open(browser, "w") as f:
            f.write(BROWSER_SCRIPT.format(log=self.browser_log))
        os.chmod(browser, 0o755)
        config = os.path.join(self.workdir, "sway.conf")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(width=self.size[0], height=self.size[1]))
        base = {k: os.environ[k] for k in ("PATH", "LANG") if k in os.environ}
        base.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, LANG="C.UTF-8",
                    LC_ALL="C.UTF-8", XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                    XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        sway_env = dict(base, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman")
        self.sway = self.spawn(["sway", "--config", config], env=sway_env, log="sway.log")

        def socket_up():
            if self.sway.poll() is not None:
                raise Failure(f"sway exited with code {self.sway.returncode} "
                              f"(see {os.path.join(self.workdir, 'sway.log')})")
            ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
            way = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*"))
                   if not p.endswith(".lock")]
            return (way[0], ipc[0]) if way and ipc else None
        self.socket, self.ipc = wait_for("sway's sockets", socket_up, 20)
        # A desktop with no X server: the toolkit finds Wayland by itself.
        self.env = dict(base, WAYLAND_DISPLAY=os.path.basename(self.socket),
                        XDG_SESSION_TYPE="wayland", NO_AT_BRIDGE="1", BROWSER=browser)
        self.client = wait_for("a connection to sway", self._connect, 10)
        self.client.create_pointer()
        self.client.create_keyboard()

    def reachable(self, program):
        """The program as the desktop's user can run it: run as another user,
        a copy in the session's folder, since the build's folder may lie where
        only its owner can go (a home folder, say)."""
        if not self.as_user:
            return program
        folder = self.private_dir("bin", 0o755)
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)
        return copy

    def _connect(self):
        try:
            return WaylandClient(self.socket)
        except OSError:
            return None

    def spawn(self, argv, log=None, env=None, cwd=None):
        """Starts a program as the desktop's user, in a process group of its own."""
        out = open(os.path.join(self.workdir, log), "ab") if log else subprocess.DEVNULL
        p = subprocess.Popen(self.as_user + argv, env=env or self.env, cwd=cwd or self.files,
                             stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                             start_new_session=True)
        self.procs.append(p)
        return p

    def close(self):
        if self._closed:
            return
        self._closed = True
        if self.client is not None:
            self.client.close()
        for p in reversed(self.procs):
            stop_group(p)

    # --- windows -----------------------------------------------------------

    def swaymsg(self, *args):
        r = subprocess.run(["swaymsg", "-s", self.ipc, *args], capture_output=True, text=True,
                           timeout=10)
        if r.returncode != 0:
            raise Failure(f"swaymsg {' '.join(args)} failed: {(r.stderr or r.stdout).strip()}")
        return r.stdout

    def windows(self):
        """The toplevel windows, oldest first: dicts with id, name, pid, rect
        (the window's inside on the output) and focused."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                r, w = node["rect"], node["window_rect"]
                found.append({"id": node["id"], "name": node.get("name"), "pid": node["pid"],
                              "focused": node.get("focused", False),
                              "rect": (r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.swaymsg("-t", "get_tree")))
        return sorted(found, key=lambda w: w["id"])

    def screenshot(self, path, rect=None):
        """The output, or a rectangle of it, through grim."""
        shot = os.path.join(self.shots, "grim.ppm")
        argv = ["grim", "-t", "ppm"]
        if rect is not None:
            x, y, w, h = rect
            argv += ["-g", f"{x},{y} {w}x{h}"]
        r = subprocess.run(self.as_user + argv + [shot], env=self.env, capture_output=True,
                           timeout=30)
        if r.returncode != 0:
            raise Failure(f"grim failed: {r.stderr.decode(errors='replace').strip()}")
        with open(shot, "rb") as f:
            data = f.read()
        os.remove(shot)
        with open(path, "wb") as f:
            f.write(data)
        return Image.from_ppm(data)
