#!/usr/bin/env python3
"""A private headless sway 1.7 desktop for end-to-end runs of the Wayland
edition, and the clients under test in it.

Sway refuses to run as root, and the scripts run as root in CI: the desktop
and its clients run as an unprivileged user of these scripts' own (created
with useradd when missing), with a private 0700 runtime folder, its own
session bus and a private home folder, both under /tmp: the checkout (a
fresh clone in a 0700 folder, say) may lie where that user cannot enter.
What the user's programs write (profiles, logs) goes to that home; what root
writes (their console logs, screenshots) to the run's output folder. Every process
started here is ended by stop(), by its id (each client by its own process
group); nothing else is touched.

As a program, runs one command on a fresh desktop and ends the desktop after it:

    sway_session.py [--size 1280x800] [--scale 2] [--xwayland] [--out DIR] [--as-user] -- COMMAND...

COMMAND gets WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK (and DISPLAY with
--xwayland) of the desktop, and TESSUVO_SWAY_USER; with --as-user it runs as
the desktop's user.
"""

import argparse
import fcntl
import json
import os
import pwd
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "linux-chat"))
sys.path.insert(0, str(ROOT / "tools" / "conversation"))

import linux_session as L  # noqa: E402
import session as S  # noqa: E402
USER = "tessuvo-wayland"
SOCKET = "wayland-1"
OUTPUT = "HEADLESS-1"
# Taken around useradd: parallel runs may each find the user missing.
USER_LOCK = Path(tempfile.gettempdir()) / "tessuvo-wayland-useradd.lock"

IPC_MAGIC = b"i3-ipc"
RUN_COMMAND, SUBSCRIBE, GET_TREE, GET_OUTPUTS, GET_SEATS = 0, 2, 4, 3, 101
WINDOW_EVENT = 0x80000003


class SwayError(S.HarnessError):
    """Sway, or a client in it, did not do what was asked."""


@dataclass
class Sway:
    out_dir: Path
    uid: int
    gid: int
    runtime_dir: Path
    home: Path
    size: tuple
    scale: float
    xwayland: bool
    env: dict                 # for the desktop's clients (as the desktop's user)
    process: subprocess.Popen = None
    dbus: subprocess.Popen = None
    swaysock: str = ""
    x_display: str = ""       # sway's XWayland display (":N"), with xwayland
    clients: list = field(default_factory=list)  # (name, Popen), in start order


def ensure_user(name=USER):
    """The uid and gid of the desktop's user, created when missing."""
    try:
        entry = pwd.getpwnam(name)
    except KeyError:
        with open(USER_LOCK, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                entry = pwd.getpwnam(name)
            except KeyError:
                subprocess.run(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir", "/nonexistent",
                                "--shell", "/usr/sbin/nologin", name], check=True, timeout=60)
                entry = pwd.getpwnam(name)
    return entry.pw_uid, entry.pw_gid


def _own(path, uid, gid, mode):
    path.mkdir(parents=True, exist_ok=True)
    os.chown(path, uid, gid)
    os.chmod(path, mode)


def _config(size, scale, xwayland, float_windows, extra):
    # No bar, no wallpaper (no swaybg); windows float (unless asked not to),
    # so that each keeps the size it asks for and the tests place it; no
    # borders or title bars, so that a window's rect is its content.
    lines = [f"output {OUTPUT} resolution {size[0]}x{size[1]} position 0 0 scale {scale}",
             f"xwayland {'enable' if xwayland else 'disable'}",
             "default_border none", "default_floating_border none", "floating_maximum_size -1 x -1"]
    if float_windows:
        lines.append('for_window [app_id=".*"] floating enable')
    if float_windows and xwayland:
        lines.append('for_window [class=".*"] floating enable')
    return "\n".join([*lines, *extra]) + "\n"


def as_user(sway):
    """subprocess.Popen's arguments that run a process as the desktop's user."""
    return {"user": sway.uid, "group": sway.gid, "extra_groups": []}


def start(out_dir, size=(1280, 800), scale=1, xwayland=False, extra_config=(), float_windows=True):
    """Headless sway with its session bus, up and answering IPC; call stop()
    in a finally block. Without float_windows new windows tile (place() floats one)."""
    uid, gid = ensure_user()
    out_dir = Path(out_dir).resolve()
    out_dir.mkdir(parents=True, exist_ok=True)
    # The socket's path must stay short (108 bytes), and the folder private.
    runtime_dir = Path(tempfile.mkdtemp(prefix="tessuvo-sway-"))
    _own(runtime_dir, uid, gid, 0o700)
    home = Path(tempfile.mkdtemp(prefix="tessuvo-sway-home-"))
    _own(home, uid, gid, 0o700)
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": str(home), "USER": USER, "LOGNAME": USER,
           "SHELL": "/bin/sh", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "XDG_RUNTIME_DIR": str(runtime_dir),
           "XDG_CONFIG_HOME": str(home / ".config"), "XDG_CACHE_HOME": str(home / ".cache"),
           "XDG_SESSION_TYPE": "wayland"}
    sway = Sway(out_dir=out_dir, uid=uid, gid=gid, runtime_dir=runtime_dir, home=home, size=tuple(size),
                scale=scale, xwayland=xwayland, env=env)
    try:
        _start_dbus(sway)
        config = home / "sway.config"
        config.write_text(_config(size, scale, xwayland, float_windows, extra_config))
        sway_env = dict(env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                        WLR_HEADLESS_OUTPUTS="1")
        with open(out_dir / "sway.log", "wb") as log:
            sway.process = subprocess.Popen(["sway", "--config", str(config)], env=sway_env, stdout=log,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                            cwd=str(home), start_new_session=True, **as_user(sway))

        def up():
            if sway.process.poll() is not None:
                raise SwayError(f"sway ended with status {sway.process.returncode}; see {out_dir / 'sway.log'}")
            socks = list(runtime_dir.glob(f"sway-ipc.{uid}.{sway.process.pid}.sock"))
            return (runtime_dir / SOCKET).exists() and socks and socks[0]

        sway.swaysock = str(S.wait_until(up, 30, f"sway's socket {SOCKET} in {runtime_dir}"))
        sway.env.update({"WAYLAND_DISPLAY": SOCKET, "SWAYSOCK": sway.swaysock})
        S.wait_until(lambda: _ipc_or_none(sway, GET_OUTPUTS), 10, "sway's IPC")
        if xwayland:
            sway.x_display = _sway_display(sway)
            sway.env["DISPLAY"] = sway.x_display
            # XWayland lets in its own user only; the harnesses' X clients
            # (the X11 edition among them) run as root.
            granted = subprocess.run(["xhost", "+si:localuser:root"], env=sway.env, capture_output=True, timeout=60,
                                     cwd=str(home), **as_user(sway))
            if granted.returncode != 0:
                raise SwayError(f"xhost on {sway.x_display}: {granted.stderr.decode(errors='replace').strip()}")
        return sway
    except BaseException:
        stop(sway)
        raise


def _start_dbus(sway):
    address = f"unix:path={sway.runtime_dir}/bus"
    with open(sway.out_dir / "sway-dbus.log", "wb") as log:
        sway.dbus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={address}"],
                                     env=sway.env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     start_new_session=True, **as_user(sway))
    S.wait_until(lambda: (sway.runtime_dir / "bus").exists() or sway.dbus.poll() is not None, 10, "the session bus")
    if sway.dbus.poll() is not None:
        raise SwayError(f"dbus-daemon ended with status {sway.dbus.returncode}")
    sway.env["DBUS_SESSION_BUS_ADDRESS"] = address


def _sway_display(sway):
    """The X display sway reserved for its XWayland, as sway's own children see it."""
    path = sway.runtime_dir / "sway-display"
    command(sway, f"exec printf %s \"$DISPLAY\" > {path}.tmp && mv {path}.tmp {path}")
    return S.wait_until(lambda: path.exists() and path.read_text().strip(), 10, "sway's DISPLAY")


def ipc(sway, message_type, payload=b""):
    """One sway IPC request; its parsed JSON reply."""
    if isinstance(payload, str):
        payload = payload.encode("utf-8")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.settimeout(10)
        connection.connect(sway.swaysock)
        connection.sendall(IPC_MAGIC + struct.pack("=II", len(payload), message_type) + payload)
        reply_type, reply = _message(connection)
        if reply_type != message_type:
            raise SwayError(f"sway's IPC answered message type {reply_type} to {message_type}")
        return reply


def _message(connection):
    header = _receive(connection, 14)
    length, message_type = struct.unpack("=II", header[6:])
    if header[:6] != IPC_MAGIC:
        raise SwayError(f"sway's IPC sent {header!r}")
    return message_type, json.loads(_receive(connection, length))


def window_events(sway, on_event):
    """Calls on_event(event) for every window event (focus, new, close, ...)
    on a thread of its own until the returned function is called."""
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(sway.swaysock)
    payload = b'["window"]'
    connection.sendall(IPC_MAGIC + struct.pack("=II", len(payload), SUBSCRIBE) + payload)
    if not _message(connection)[1].get("success"):
        connection.close()
        raise SwayError("sway refused the window event subscription")

    def listen():
        try:
            while True:
                message_type, event = _message(connection)
                if message_type == WINDOW_EVENT:
                    on_event(event)
        except (OSError, SwayError, ValueError):
            pass  # closed

    thread = threading.Thread(target=listen, daemon=True)
    thread.start()

    def end():
        try:
            connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        connection.close()
        thread.join(timeout=5)
    return end


def _receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise SwayError("sway's IPC closed the connection")
        data += chunk
    return data


def _ipc_or_none(sway, message_type):
    try:
        return ipc(sway, message_type)
    except (OSError, SwayError):
        return None


def command(sway, text):
    """Runs sway commands (as swaymsg does); fails when one of them fails."""
    results = ipc(sway, RUN_COMMAND, text)
    failed = [r for r in results if not r.get("success")]
    if failed:
        raise SwayError(f"sway refused {text!r}: {failed[0].get('error')}")
    return results


def windows(sway):
    """Every window (a leaf container with a client) in GET_TREE, in tree order."""
    found = []

    def walk(node):
        children = node.get("nodes", []) + node.get("floating_nodes", [])
        if node.get("type") in ("con", "floating_con") and not children and node.get("pid"):
            found.append(node)
        for child in children:
            walk(child)

    walk(ipc(sway, GET_TREE))
    return found


def wait_for_window(sway, matches, timeout=60, what="a window"):
    """The first window for which matches(node) holds, once it has a size."""
    def found():
        return next((w for w in windows(sway) if matches(w) and w["rect"]["width"] > 0), None)
    return S.wait_until(found, timeout, what)


def place(sway, con_id, x, y, width=None, height=None):
    """Moves a floating window to (x, y) in layout coordinates, sized when asked."""
    size = f", resize set {width} {height}" if width else ""
    command(sway, f"[con_id={con_id}] floating enable{size}, move position {x} {y}")


def focus(sway, con_id):
    command(sway, f"[con_id={con_id}] focus")


def move_cursor(sway, x, y):
    """Warps the seat's real cursor to (x, y) in layout coordinates, as an operator's mouse would."""
    command(sway, f"seat seat0 cursor set {x} {y}")


def root_env(sway):
    """The environment for a process that runs as root on this desktop (grim, the harness's tools)."""
    return dict(sway.env, HOME=os.environ.get("HOME", "/root"), USER="root", LOGNAME="root")


def start_client(sway, name, args, log_name=None, env=None, cwd=None, stdout=None):
    """Starts a client as the desktop's user, in its own process group; its
    output goes to a log in the output folder (standard output to `stdout`
    when given, e.g. subprocess.PIPE)."""
    log_path = sway.out_dir / (log_name or f"{name}.log")
    with open(log_path, "ab") as log:
        process = subprocess.Popen(args, env=dict(sway.env, **(env or {})), stdout=log if stdout is None else stdout,
                                   stderr=log,
                                   stdin=subprocess.DEVNULL, cwd=str(cwd or sway.home), start_new_session=True,
                                   **as_user(sway))
    sway.clients.append((name, process))
    return process


def user_file(sway, name):
    """Creates (empty) a file in the desktop's user's home that the user may write, e.g. a client's log."""
    path = sway.home / name
    path.write_bytes(b"")
    os.chown(path, sway.uid, sway.gid)
    return path


def user_folder(sway, name):
    """A fresh folder in the desktop's user's home that the user may write."""
    path = sway.home / name
    shutil.rmtree(path, ignore_errors=True)
    _own(path, sway.uid, sway.gid, 0o700)
    return path


# What a chat client needs of Chromium in a test: no first-run or background
# work, timers that keep running while covered or not focused.
CHROMIUM_FLAGS = [
    "--test-type", "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--disable-gpu", "--disable-features=Translate",
    "--password-store=basic", "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


def start_chromium(sway, url, name="chromium", x11=False, size=(800, 600), flags=()):
    """Chromium with `url` as an app window: natively on Wayland (it picks Wayland
    by itself from XDG_SESSION_TYPE and WAYLAND_DISPLAY), or under sway's
    XWayland with x11. The desktop's user needs no --no-sandbox."""
    if x11 and not sway.xwayland:
        raise SwayError("a Chromium under XWayland needs the desktop started with xwayland")
    profile = user_folder(sway, f"{name}-profile")
    args = ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}", f"--app={url}",
            f"--window-size={size[0]},{size[1]}", *flags]
    if x11:
        args.append("--ozone-platform=x11")
    return start_client(sway, name, args)


def start_foot(sway, name="foot", title="tessuvo-foot", args=()):
    """A foot terminal (a native Wayland client) with app id and title `title`."""
    return start_client(sway, name, ["foot", f"--app-id={title}", f"--title={title}", *args])


def start_gtk3(sway, script, args=(), name="gtk3", stdout=None, modules=()):
    """A PyGObject GTK3 program, natively on Wayland, with the system's Python
    (the one with PyGObject). The script and the modules it imports (paths)
    are copied to the user's home, which the user can enter."""
    folder = user_folder(sway, f"{name}-scripts")
    for source in (script, *modules):
        shutil.copy(source, folder)
        os.chown(folder / Path(source).name, sway.uid, sway.gid)
    return start_client(sway, name, ["/usr/bin/python3", str(folder / Path(script).name), *map(str, args)],
                        stdout=stdout, env={"GDK_BACKEND": "wayland", "PYTHONDONTWRITEBYTECODE": "1",
                                            "PYTHONPATH": str(folder)})


def grim(sway, path, region=None):
    """A screenshot of the output (or of region (x, y, width, height)) to `path`; True when saved."""
    geometry = ["-g", f"{region[0]},{region[1]} {region[2]}x{region[3]}"] if region else []
    try:
        result = subprocess.run(["grim", *geometry, str(path)], env=root_env(sway), capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return False
    return result.returncode == 0


def pixel(sway, x, y):
    """The colour "#RRGGBB" at (x, y) in layout coordinates, read with grim; "" when it cannot be read."""
    try:
        result = subprocess.run(["grim", "-g", f"{x},{y} 1x1", "-s", "1", "-t", "ppm", "-"], env=root_env(sway),
                                capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return ""
    data = result.stdout
    if result.returncode != 0 or not data.startswith(b"P6"):
        return ""
    # The header is "P6", width, height and the maximum value, each after white space.
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    red, green, blue = data[at + 1:at + 4]
    return f"#{red:02X}{green:02X}{blue:02X}"


def end_client(sway, process):
    """Ends one client's process group by its id."""
    L._end_group(process)
    sway.clients = [(n, p) for n, p in sway.clients if p is not process]


def stop(sway):
    """Ends, by id, the clients, sway (which ends its XWayland) and the bus; safe to call twice."""
    for _, process in reversed(list(sway.clients)):
        end_client(sway, process)
    for process in (sway.process, sway.dbus):
        if process is not None:
            end_client(sway, process)
    sway.process = sway.dbus = None
    shutil.rmtree(sway.runtime_dir, ignore_errors=True)
    shutil.rmtree(sway.home, ignore_errors=True)


def _size(text):
    width, height = text.lower().split("x")
    return int(width), int(height)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--size", type=_size, default=(1280, 800))
    parser.add_argument("--scale", default="1")
    parser.add_argument("--xwayland", action="store_true")
    parser.add_argument("--out", default=str(ROOT / "build" / "sway-session"))
    parser.add_argument("--as-user", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.command[:1] == ["--"]:
        args.command = args.command[1:]
    if not args.command:
        parser.error("no command given")
    # A time limit's SIGTERM unwinds like an error, so the desktop is still ended.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    sway = start(args.out, args.size, args.scale, args.xwayland)
    try:
        env = dict(sway.env if args.as_user else dict(os.environ, **root_env(sway)), TESSUVO_SWAY_USER=USER)
        if not args.as_user:
            env["HOME"] = os.environ.get("HOME", "/root")
        user = as_user(sway) if args.as_user else {}
        return subprocess.run(args.command, env=env, **user).returncode
    finally:
        stop(sway)


if __name__ == "__main__":
    sys.exit(main())
