#!/usr/bin/env python3
"""The program as the desktop and its users meet it, outside the window:

  cli      dravin's command line: --version, --help, a bad argument, no display
  install  `cmake --install` of the Linux build: the files, the validators, one
           id and one version everywhere, and the installed program started
           from its desktop entry's Exec line showing the icon theme's icon,
           else the built-in one
  package  the .deb: its fields, computed dependencies and file list
  zip      the Windows zip: its files and a Dravin.exe without debug sections

Each prints what failed and exits 1 if anything did.
"""

import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

APP_ID = None  # from --app-id
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)
    return ok


def run(argv, env=None, **kw):
    return subprocess.run(argv, env=env, capture_output=True, text=True, timeout=120, **kw)


def project_version(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(Dravin VERSION ([0-9.]+)", f.read())
    return m.group(1)


def no_display_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(extra)
    return env


def free_display():
    """A display number that no X server uses (nothing listens on its socket)."""
    for n in range(600, 700):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise RuntimeError("no free display number")


# --- cli ----------------------------------------------------------------------

def test_cli(args):
    version = project_version(args.source_dir)
    usage = re.compile(r"^Usage: dravin .*--help.*--version", re.M)
    # argv, environment, exit status, what stdout must match, what stderr must match
    # (None: must be empty); no case has a display, and none may need one.
    cases = [
        (["--version"], no_display_env(), 0, rf"\ADravin {re.escape(version)}\n\Z", None),
        (["--help"], no_display_env(), 0, usage, None),
        (["--frobnicate"], no_display_env(), 2, None, r"'--frobnicate'(.|\n)*Usage: dravin "),
        (["--version", "extra"], no_display_env(), 2, None, r"'extra'(.|\n)*Usage: dravin "),
        (["-platform", "offscreen"], no_display_env(), 2, None, r"'-platform'(.|\n)*Usage: dravin "),
        ([], no_display_env(), 1, None, r"\Adravin: no display.*DISPLAY.*WAYLAND_DISPLAY.*\n\Z"),
        # A display named that nothing serves: the toolkit's failure, in one line.
        ([], no_display_env(DISPLAY=free_display()), 1, None, r"\Adravin: no display[^\n]*\n\Z"),
    ]
    for argv, env, status, out, err in cases:
        what = "dravin " + " ".join(argv) + (f" (DISPLAY={env['DISPLAY']})" if "DISPLAY" in env else "")
        r = run([args.program, *argv], env=env)
        check(r.returncode == status, f"{what}: exit status {r.returncode}, not {status}; "
                                      f"stderr: {r.stderr.strip()[:300]}")
        for stream, text, pattern in (("stdout", r.stdout, out), ("stderr", r.stderr, err)):
            if pattern is None:
                check(text == "", f"{what}: {stream} should be empty: {text[:300]!r}")
            else:
                check(re.search(pattern, text) is not None, f"{what}: {stream} is {text[:300]!r}")


# --- install ------------------------------------------------------------------

def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def window_icons(x, window):
    """The window's _NET_WM_ICON as {size: [ARGB pixels]}."""
    prop = x.get_property(window, "_NET_WM_ICON")
    icons = {}
    if prop is None:
        return icons
    data = struct.unpack(f"<{len(prop[2]) // 4}I", prop[2])
    i = 0
    while i + 2 <= len(data):
        w, h = data[i], data[i + 1]
        icons[(w, h)] = data[i + 2:i + 2 + w * h]
        i += 2 + w * h
    return icons


def start_from_entry(session, entry, prefix, data_home):
    """Runs the entry's Exec line as a menu would, with the installed tree's
    data folder first; returns the process and the icons of its window."""
    from xsession import wait_for
    env = dict(session.env)
    env.update(PATH=os.path.join(prefix, "bin") + os.pathsep + env.get("PATH", ""),
               XDG_DATA_DIRS=os.path.join(prefix, "share") + os.pathsep + "/usr/share",
               XDG_DATA_HOME=data_home)
    argv = [a for a in entry["Exec"].split() if not a.startswith("%")]
    p = session.spawn(argv, env=env, log="installed.log")
    window = session.wait_window("Dravin", proc=p)
    icons = wait_for("the window's icon", lambda: window_icons(session.x, window), 10)
    wm_class = session.x.get_property(window, "WM_CLASS")
    return p, window, icons, wm_class[2].split(b"\0")[:2] if wm_class else []


def test_install(args):
    version = project_version(args.source_dir)
    prefix = tempfile.mkdtemp(prefix="dravin-install-")
    try:
        r = run(["cmake", "--install", args.build_dir, "--prefix", prefix])
        if not check(r.returncode == 0, f"cmake --install failed: {r.stderr}"):
            return
        share = os.path.join(prefix, "share")
        expected = {
            "bin/dravin",
            f"share/applications/{APP_ID}.desktop",
            f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
            f"share/metainfo/{APP_ID}.metainfo.xml",
            "share/doc/dravin/LICENSE",
            "share/doc/dravin/copyright",
        }
        found = {os.path.relpath(os.path.join(d, f), prefix)
                 for d, _, files in os.walk(prefix) for f in files}
        check(found == expected, f"installed files: extra {sorted(found - expected)}, "
                                 f"missing {sorted(expected - found)}")
        if expected - found:
            return
        binary = os.path.join(prefix, "bin/dravin")
        check(os.access(binary, os.X_OK), "bin/dravin is not executable")
        desktop = os.path.join(share, f"applications/{APP_ID}.desktop")
        metainfo = os.path.join(share, f"metainfo/{APP_ID}.metainfo.xml")

        # Both validators must be content, not merely run.
        r = run(["desktop-file-validate", desktop])
        check(r.returncode == 0 and r.stdout.strip() == "", f"desktop-file-validate: {r.stdout}{r.stderr}")
        r = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
        check(r.returncode == 0, f"appstreamcli validate: {r.stdout}{r.stderr}")
        try:
            svg = ET.parse(os.path.join(share, f"icons/hicolor/scalable/apps/{APP_ID}.svg")).getroot()
            check(svg.tag == "{http://www.w3.org/2000/svg}svg", f"the icon is a {svg.tag}, not SVG")
        except ET.ParseError as e:
            check(False, f"the icon is not well-formed XML: {e}")

        # One id and one version, everywhere.
        entry = read_desktop_entry(desktop)
        check(entry.get("Icon") == APP_ID, f"the desktop entry's Icon is {entry.get('Icon')}")
        check(entry.get("Exec", "").split()[0] == "dravin", f"Exec is {entry.get('Exec')}")
        root = ET.parse(metainfo).getroot()
        check(root.findtext("id") == APP_ID, f"the metainfo id is {root.findtext('id')}")
        check(root.findtext("launchable") == f"{APP_ID}.desktop",
              f"the metainfo launches {root.findtext('launchable')}")
        releases = [r.get("version") for r in root.iter("release")]
        check(releases[:1] == [version], f"the metainfo's latest release is {releases[:1]}, not {version}")
        r = run([binary, "--version"], env=no_display_env())
        check(r.stdout == f"Dravin {version}\n", f"the installed dravin --version says {r.stdout!r}")
        with open(os.path.join(share, "doc/dravin/LICENSE"), encoding="utf-8") as f:
            check(f.read().startswith("MIT License"), "the installed LICENSE is not the MIT licence")

        # Started from its menu entry: its window names the entry's class and
        # shows the installed icon; a changed icon in the theme shows as changed,
        # and with none installed the built-in one is shown.
        from xsession import Session
        session = Session()
        try:
            data_home = os.path.join(session.workdir, "data-home")
            os.makedirs(data_home)
            light, blue = 0xfff4f4f0, 0xff1f5fbf
            p, window, icons, wm_class = start_from_entry(session, entry, prefix, data_home)
            check(entry.get("StartupWMClass", "").encode() in wm_class,
                  f"WM_CLASS {wm_class} does not hold the entry's StartupWMClass {entry.get('StartupWMClass')}")
            big = icons.get((64, 64), ())
            check(len(big) == 64 * 64 and big[32 * 64 + 32] == light and blue in big,
                  f"the window's icon is not the installed picture (sizes {sorted(icons)})")
            session.close_window(window)
            p.wait(timeout=10)

            red = ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">'
                   '<rect width="64" height="64" fill="#ff0000"/></svg>')
            themed = os.path.join(data_home, f"icons/hicolor/scalable/apps/{APP_ID}.svg")
            os.makedirs(os.path.dirname(themed))
            with open(themed, "w") as f:
                f.write(red)
            p, window, icons, _ = start_from_entry(session, entry, prefix, data_home)
            big = icons.get((64, 64), ())
            check(len(big) == 64 * 64 and set(big) == {0xffff0000},
                  "the window does not show the icon theme's icon (the user's own red one)")
            session.close_window(window)
            p.wait(timeout=10)

            os.remove(themed)
            os.remove(os.path.join(share, f"icons/hicolor/scalable/apps/{APP_ID}.svg"))
            p, window, icons, _ = start_from_entry(session, entry, prefix, data_home)
            big = icons.get((64, 64), ())
            check(len(big) == 64 * 64 and big[32 * 64 + 32] == light and blue in big,
                  "with no icon in the theme, the window does not show the built-in one")
            session.close_window(window)
            p.wait(timeout=10)
        finally:
            session.close()
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


# --- package ------------------------------------------------------------------

def cpack(build_dir, out):
    r = run(["cpack", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out])
    check(r.returncode == 0, f"cpack failed: {r.stdout}{r.stderr}")
    return r.returncode == 0


def test_package(args):
    version = project_version(args.source_dir)
    out = tempfile.mkdtemp(prefix="dravin-deb-")
    try:
        if not cpack(args.build_dir, out):
            return
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        deb = os.path.join(out, f"dravin_{version}_{arch}.deb")
        if not check(os.path.exists(deb), f"no {os.path.basename(deb)} in {os.listdir(out)}"):
            return
        fields = {}
        for line in run(["dpkg-deb", "-f", deb]).stdout.splitlines():
            if ":" in line and not line.startswith(" "):
                k, v = line.split(":", 1)
                fields[k] = v.strip()
        check(fields.get("Package") == "dravin", f"Package: {fields.get('Package')}")
        check(fields.get("Version") == version, f"Version: {fields.get('Version')}, not {version}")
        check(fields.get("Architecture") == arch, f"Architecture: {fields.get('Architecture')}")
        check(fields.get("Recommends") == "qt6-wayland", f"Recommends: {fields.get('Recommends')}")
        # Computed from the binary: each library the program links, with the
        # lowest version its symbols need.
        depends = {d.split()[0]: d for d in (x.strip() for x in fields.get("Depends", "").split(","))}
        for lib in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6svg6"):
            check(re.fullmatch(rf"{re.escape(lib)} \(>= [^)]+\)", depends.get(lib, "")) is not None,
                  f"Depends lacks a computed {lib}: {fields.get('Depends')}")
        check(not any(d.startswith("libqt6wayland") or d == "qt6-wayland" for d in depends),
              f"Depends names the Wayland platform: {fields.get('Depends')}")

        listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
        files = {line.split()[-1].lstrip(".") for line in listing if not line.startswith("d")}
        expected = {
            "/usr/bin/dravin",
            f"/usr/share/applications/{APP_ID}.desktop",
            f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
            f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
            "/usr/share/doc/dravin/LICENSE",
            "/usr/share/doc/dravin/copyright",
        }
        check(files == expected, f"package files: extra {sorted(files - expected)}, "
                                 f"missing {sorted(expected - files)}")
        tree = os.path.join(out, "tree")
        run(["dpkg-deb", "-x", deb, tree])
        r = run(["readelf", "-S", "-W", os.path.join(tree, "usr/bin/dravin")])
        check(r.returncode == 0 and ".debug_" not in r.stdout, "the packaged dravin has debug sections")
        with open(os.path.join(tree, "usr/share/doc/dravin/copyright"), encoding="utf-8") as f:
            copyright_text = f.read()
        check(copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
              and "\nLicense: MIT\n Permission is hereby granted" in copyright_text,
              "the copyright file is not a machine-readable one holding the MIT licence")
    finally:
        shutil.rmtree(out, ignore_errors=True)


# --- zip ----------------------------------------------------------------------

def test_zip(args):
    version = project_version(args.source_dir)
    out = tempfile.mkdtemp(prefix="dravin-zip-")
    try:
        if not cpack(args.build_dir, out):
            return
        top = f"Dravin-{version}-win32"
        path = os.path.join(out, top + ".zip")
        if not check(os.path.exists(path), f"no {top}.zip in {os.listdir(out)}"):
            return
        with zipfile.ZipFile(path) as z:
            names = {n for n in z.namelist() if not n.endswith("/")}
            expected = {f"{top}/Dravin.exe", f"{top}/ReadMe.txt", f"{top}/LICENSE.txt"}
            check(names == expected, f"zip files: extra {sorted(names - expected)}, "
                                     f"missing {sorted(expected - names)}")
            if expected - names:
                return
            z.extractall(out)
        exe = os.path.join(out, top, "Dravin.exe")
        sections = run([args.objdump, "-h", exe]).stdout
        check(".rsrc" in sections and ".text" in sections, f"the zipped Dravin.exe is not whole: {sections}")
        check(".debug_" not in sections, "the zipped Dravin.exe has debug sections")
        built = os.path.getsize(os.path.join(args.build_dir, "Dravin.exe"))
        check(os.path.getsize(exe) < built, "the zipped Dravin.exe is no smaller than the built one")
        with open(os.path.join(out, top, "ReadMe.txt"), "rb") as f:
            readme = f.read()
        check(readme.startswith(f"Dravin {version} for Windows\r\n".encode()),
              f"ReadMe.txt does not start with the version: {readme[:60]!r}")
        check(b"\n" not in readme.replace(b"\r\n", b""), "ReadMe.txt has line ends other than CR LF")
        check(b"System (Enhanced)" in readme, "ReadMe.txt does not tell of the high-DPI setting")
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("what", choices=["cli", "install", "package", "zip"])
    ap.add_argument("--source-dir", required=True)
    ap.add_argument("--app-id", required=True)
    ap.add_argument("--build-dir")
    ap.add_argument("--program")
    ap.add_argument("--objdump")
    args = ap.parse_args()
    global APP_ID
    APP_ID = args.app_id
    {"cli": test_cli, "install": test_install, "package": test_package, "zip": test_zip}[args.what](args)
    if failures:
        print(f"{args.what}: {len(failures)} checks failed")
        return 1
    print(f"{args.what}: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
