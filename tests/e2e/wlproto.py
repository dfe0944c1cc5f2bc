"""A very small Wayland client over the compositor's socket, for injecting
input where no input device exists: a virtual pointer (wheel, motion,
buttons) and a virtual keyboard with a keymap of its own, through the
wlroots virtual-pointer and the virtual-keyboard protocols.

Each message is the object id, then size << 16 | opcode, then its
arguments as 32-bit words; strings are length-prefixed, NUL-terminated and
padded to 4 bytes; file descriptors travel beside the bytes (SCM_RIGHTS).
"""

import array
import os
import select
import socket
import struct
import time

# Keys by Linux input event code, the US layout's characters on them.
KEY_ESC, KEY_ENTER, KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_LEFTALT = 1, 28, 29, 42, 56
_ROWS = {2: "1234567890-=", 16: "qwertyuiop[]", 30: "asdfghjkl;'`", 44: "zxcvbnm,./"}
_SHIFTED = {2: "!@#$%^&*()_+", 16: "QWERTYUIOP{}", 30: 'ASDFGHJKL:"~', 44: "ZXCVBNM<>?"}
KEYS = {}
for _first, _chars in _ROWS.items():
    for _i, _c in enumerate(_chars):
        KEYS[_c] = (_first + _i, False)
for _first, _chars in _SHIFTED.items():
    for _i, _c in enumerate(_chars):
        KEYS[_c] = (_first + _i, True)
KEYS[" "] = (57, False)
NAMED_KEYS = {"Escape": KEY_ESC, "Return": KEY_ENTER, "Control": KEY_LEFTCTRL,
              "Shift": KEY_LEFTSHIFT, "Alt": KEY_LEFTALT}
# Modifier masks of the keymap below (the standard real modifiers).
MOD_SHIFT, MOD_CONTROL, MOD_ALT = 1, 4, 8
MODIFIER_OF = {KEY_LEFTSHIFT: MOD_SHIFT, KEY_LEFTCTRL: MOD_CONTROL, KEY_LEFTALT: MOD_ALT}

KEYMAP = b"""xkb_keymap {
  xkb_keycodes { include "evdev" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols { include "pc+us+inet(evdev)" };
};
"""

AXIS_VERTICAL, AXIS_HORIZONTAL = 0, 1
AXIS_SOURCE_WHEEL = 0
BTN_LEFT = 0x110


class WaylandError(Exception):
    pass


def _string(s):
    raw = s.encode() + b"\0"
    return struct.pack("<I", len(raw)) + raw + b"\0" * ((4 - len(raw) % 4) % 4)


def _fixed(value):
    """A 24.8 fixed-point number."""
    return struct.pack("<i", round(value * 256))


def _now():
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


class WaylandClient:
    def __init__(self, path, timeout=10):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # Nothing here waits for the compositor longer than timeout.
        self.sock.settimeout(timeout)
        self.sock.connect(path)
        self.timeout = timeout
        self.next_id = 2          # 1 is wl_display
        self.callbacks = set()    # ids of wl_callback objects not yet done
        self.globals = {}         # interface -> (name, version)
        self.buf = b""
        self.registry = self._new_id()
        self._send(1, 1, struct.pack("<I", self.registry))   # wl_display.get_registry
        self.roundtrip()
        self.seat = self.bind("wl_seat", 1)
        self.pointer = None
        self.keyboard = None
        self.mods = 0

    def close(self):
        self.sock.close()

    def _new_id(self):
        i = self.next_id
        self.next_id += 1
        return i

    def _send(self, obj, opcode, body=b"", fds=()):
        msg = struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body
        if fds:
            self.sock.sendmsg([msg], [(socket.SOL_SOCKET, socket.SCM_RIGHTS,
                                       array.array("i", fds))])
        else:
            self.sock.sendall(msg)

    def _dispatch(self, obj, opcode, body):
        if obj == 1 and opcode == 0:     # wl_display.error
            bad, code, length = struct.unpack_from("<III", body)
            text = body[12:12 + length - 1].decode(errors="replace")
            raise WaylandError(f"protocol error {code} on object {bad}: {text}")
        if obj == self.registry and opcode == 0:   # wl_registry.global
            name, length = struct.unpack_from("<II", body)
            interface = body[8:8 + length - 1].decode()
            version, = struct.unpack_from("<I", body, 8 + length + (4 - length % 4) % 4)
            self.globals[interface] = (name, version)
        elif obj in self.callbacks and opcode == 0:   # wl_callback.done
            self.callbacks.discard(obj)
        # Everything else (the seat's capabilities and name, delete_id) is of no use here.

    def _read_events(self, deadline):
        wait = max(0.0, deadline - time.monotonic())
        if not select.select([self.sock], [], [], wait)[0]:
            raise WaylandError(f"the compositor did not answer within {self.timeout} s")
        chunk = self.sock.recv(65536)
        if not chunk:
            raise WaylandError("the compositor closed the connection")
        self.buf += chunk
        while len(self.buf) >= 8:
            obj, word = struct.unpack_from("<II", self.buf)
            size = word >> 16
            if len(self.buf) < size:
                break
            body, self.buf = self.buf[8:size], self.buf[size:]
            self._dispatch(obj, word & 0xFFFF, body)

    def roundtrip(self):
        """Waits until the compositor has handled every request sent so far."""
        cb = self._new_id()
        self.callbacks.add(cb)
        self._send(1, 0, struct.pack("<I", cb))   # wl_display.sync
        deadline = time.monotonic() + self.timeout
        while cb in self.callbacks:
            self._read_events(deadline)

    def bind(self, interface, version):
        if interface not in self.globals:
            raise WaylandError(f"the compositor offers no {interface}")
        name, offered = self.globals[interface]
        new = self._new_id()
        self._send(self.registry, 0, struct.pack("<I", name) + _string(interface) +
                   struct.pack("<II", min(version, offered), new))
        return new

    # --- the pointer -----------------------------------------------------------

    def create_pointer(self):
        manager = self.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self._new_id()
        self._send(manager, 0, struct.pack("<II", self.seat, self.pointer))
        self.roundtrip()

    def move_to(self, x, y, width, height):
        """The pointer to (x, y) of an output layout width x height."""
        self._send(self.pointer, 1, struct.pack("<IIIII", _now(), x, y, width, height))
        self._send(self.pointer, 4)   # frame
        self.roundtrip()

    def click(self, button=BTN_LEFT):
        for state in (1, 0):
            self._send(self.pointer, 2, struct.pack("<III", _now(), button, state))
            self._send(self.pointer, 4)
        self.roundtrip()

    def wheel(self, axis, value, discrete=None):
        """One wheel event in one frame: value in the compositor's units
        (a notch is 15, positive down or right), with a notch count or not."""
        self._send(self.pointer, 5, struct.pack("<I", AXIS_SOURCE_WHEEL))
        if discrete is None:
            self._send(self.pointer, 3, struct.pack("<II", _now(), axis) + _fixed(value))
        else:
            self._send(self.pointer, 7, struct.pack("<II", _now(), axis) + _fixed(value) +
                       struct.pack("<i", discrete))
        self._send(self.pointer, 4)

    # --- the keyboard ----------------------------------------------------------

    def create_keyboard(self):
        manager = self.bind("zwp_virtual_keyboard_manager_v1", 1)
        self.keyboard = self._new_id()
        self._send(manager, 0, struct.pack("<II", self.seat, self.keyboard))
        fd = os.memfd_create("keymap")
        try:
            os.write(fd, KEYMAP + b"\0")
            self._send(self.keyboard, 0, struct.pack("<I", 1) + struct.pack("<I", len(KEYMAP) + 1),
                       fds=[fd])   # keymap(xkb_v1, fd, size): the fd goes beside the bytes
        finally:
            os.close(fd)
        self.roundtrip()

    def key_event(self, code, down):
        self._send(self.keyboard, 1, struct.pack("<III", _now(), code, 1 if down else 0))
        # The compositor keeps no modifier state for a virtual keyboard.
        if code in MODIFIER_OF:
            self.mods = self.mods | MODIFIER_OF[code] if down else self.mods & ~MODIFIER_OF[code]
            self._send(self.keyboard, 2, struct.pack("<IIII", self.mods, 0, 0, 0))

    def key(self, code, *held):
        """Presses and releases a key, with these modifier keys held."""
        for m in held:
            self.key_event(m, True)
        self.key_event(code, True)
        self.key_event(code, False)
        for m in reversed(held):
            self.key_event(m, False)
        self.roundtrip()

    def type_text(self, text):
        for c in text:
            if c not in KEYS:
                raise WaylandError(f"no key types {c!r}")
            code, shifted = KEYS[c]
            self.key(code, *([KEY_LEFTSHIFT] if shifted else []))
