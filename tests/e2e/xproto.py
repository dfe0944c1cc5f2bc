"""A very small X11 client over the local socket, for what xdotool cannot do
or does too slowly: the window manager's client list, window names, the open
popups, pixels of a window (GetImage) and asking the window manager to close a window the way
its close box does (_NET_CLOSE_WINDOW, which becomes WM_DELETE_WINDOW).

Only requests without replies that matter and simple round trips are used;
every call waits for its own reply, so no sequence bookkeeping is needed.
"""

import socket
import struct


class XError(Exception):
    def __init__(self, code, opcode):
        super().__init__(f"X error {code} for request {opcode}")
        self.code = code
        self.opcode = opcode


def _pad(n):
    return (4 - n % 4) % 4


class XConnection:
    def __init__(self, display):
        number = int(str(display).lstrip(":").split(".")[0])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # A server that stops answering fails the call instead of hanging it.
        self.sock.settimeout(30)
        self.sock.connect(f"/tmp/.X11-unix/X{number}")
        # Little-endian, protocol 11.0, no authorisation (Xvfb without -auth).
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self._read(8)
        if head[0] != 1:
            raise OSError("X server refused the connection")
        extra = self._read(struct.unpack_from("<H", head, 6)[0] * 4)
        vendor_len, = struct.unpack_from("<H", extra, 16)
        screens, formats = extra[20], extra[21]
        off = 32 + vendor_len + _pad(vendor_len)
        self.bpp = {}
        for _ in range(formats):
            depth, bpp = extra[off], extra[off + 1]
            self.bpp[depth] = bpp
            off += 8
        if screens < 1:
            raise OSError("X server has no screen")
        self.root, = struct.unpack_from("<I", extra, off)
        self.width, self.height = struct.unpack_from("<HH", extra, off + 20)
        self._atoms = {}

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read(self, n):
        buf = bytearray()
        while len(buf) < n:
            chunk = self.sock.recv(n - len(buf))
            if not chunk:
                raise OSError("X server closed the connection")
            buf += chunk
        return bytes(buf)

    def _request(self, opcode, data_byte, body, reply=True):
        length = 1 + (len(body) + _pad(len(body))) // 4
        self.sock.sendall(struct.pack("<BBH", opcode, data_byte, length) + body + b"\0" * _pad(len(body)))
        if not reply:
            return None
        while True:
            head = self._read(32)
            if head[0] == 0:
                raise XError(head[1], head[10])
            if head[0] == 1:
                extra = struct.unpack_from("<I", head, 4)[0] * 4
                return head + (self._read(extra) if extra else b"")
            # An event: nothing here selects any, but skip them anyway.

    def sync(self):
        self._request(43, 0, b"")  # GetInputFocus

    def atom(self, name):
        if name not in self._atoms:
            raw = name.encode()
            r = self._request(16, 0, struct.pack("<HH", len(raw), 0) + raw)
            self._atoms[name] = struct.unpack_from("<I", r, 8)[0]
        return self._atoms[name]

    def get_property(self, window, name, length=65536):
        """(type atom, format, bytes) of a property, or None if it is not set."""
        r = self._request(20, 0, struct.pack("<IIIII", window, self.atom(name), 0, 0, length))
        fmt = r[1]
        ptype, _after, nitems = struct.unpack_from("<III", r, 8)
        if ptype == 0:
            return None
        size = nitems * (fmt // 8)
        return ptype, fmt, r[32:32 + size]

    def window_list(self, window, name):
        p = self.get_property(window, name)
        if p is None or p[1] != 32:
            return []
        return list(struct.unpack(f"<{len(p[2]) // 4}I", p[2]))

    def client_list(self):
        """The top-level windows the window manager manages, oldest first."""
        return self.window_list(self.root, "_NET_CLIENT_LIST")

    def active_window(self):
        w = self.window_list(self.root, "_NET_ACTIVE_WINDOW")
        return w[0] if w else 0

    def window_name(self, window):
        try:
            p = self.get_property(window, "_NET_WM_NAME") or self.get_property(window, "WM_NAME")
        except XError:
            return None
        if p is None:
            return ""
        return p[2].decode("utf-8", "replace")

    def window_pid(self, window):
        try:
            w = self.window_list(window, "_NET_WM_PID")
        except XError:
            return None
        return w[0] if w else None

    def popups(self):
        """The mapped override-redirect windows on the screen: open menus
        and other popups, which no window manager manages."""
        r = self._request(15, 0, struct.pack("<I", self.root))   # QueryTree
        n, = struct.unpack_from("<H", r, 16)
        found = []
        for child in struct.unpack_from(f"<{n}I", r, 32):
            try:
                a = self._request(3, 0, struct.pack("<I", child))   # GetWindowAttributes
            except XError:
                continue   # gone meanwhile
            if a[26] != 2 or not a[27]:   # map state viewable, override-redirect
                continue
            try:
                x, y, w, h = self.geometry(child)
            except XError:
                continue
            # Window managers keep tiny ones off the screen for themselves.
            if w > 1 and h > 1 and x + w > 0 and y + h > 0:
                found.append(child)
        return found

    def geometry(self, window):
        """(x, y, width, height) of the window's inside, x and y on the root."""
        r = self._request(14, 0, struct.pack("<I", window))
        w, h = struct.unpack_from("<HH", r, 16)
        r = self._request(40, 0, struct.pack("<IIhh", window, self.root, 0, 0))
        x, y = struct.unpack_from("<hh", r, 12)
        return x, y, w, h

    def get_image(self, window, x, y, w, h):
        """Pixels of a rectangle of the window as rows of (r, g, b) bytes:
        a bytes object of w*h*3, row after row."""
        r = self._request(73, 2, struct.pack("<IhhHHI", window, x, y, w, h, 0xFFFFFFFF))
        depth = r[1]
        data = r[32:]
        bpp = self.bpp.get(depth, 32)
        if bpp != 32:
            raise OSError(f"unsupported pixel size {bpp}")
        # 32-bit little-endian pixels: blue, green, red, unused.
        out = bytearray(w * h * 3)
        out[0::3] = data[2::4][:w * h]
        out[1::3] = data[1::4][:w * h]
        out[2::3] = data[0::4][:w * h]
        return bytes(out)

    def close_window(self, window):
        """Ask the window manager to close the window, as its close box does."""
        event = struct.pack("<BBHII5I", 33, 32, 0, window, self.atom("_NET_CLOSE_WINDOW"),
                            0, 2, 0, 0, 0)
        # SubstructureRedirect | SubstructureNotify, to the root: the manager's ears.
        self._request(25, 0, struct.pack("<II", self.root, 0x180000) + event, reply=False)
        self.sync()
