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

# Sway's IPC is in sway_ipc, the clients in sway_clients and the screen's
# reads in sway_screen; every name of theirs that callers use as
# sway_session.NAME is imported here.

import argparse
import fcntl
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "linux-chat"))
sys.path.insert(0, str(ROOT / "tools" / "conversation"))

import linux_session as L  # noqa: E402,F401 - sway_clients ends clients through it
import session as S  # noqa: E402
from sway_clients import (CHROMIUM_FLAGS, _own, as_user, end_client, root_env, start_chromium,  # noqa: E402,F401
                          start_client, start_foot, start_gtk3, user_file, user_folder)
from sway_ipc import (GET_OUTPUTS, GET_SEATS, GET_TREE, IPC_MAGIC, RUN_COMMAND, SUBSCRIBE,  # noqa: E402,F401
                      WINDOW_EVENT, SwayError, _ipc_or_none, _message, _receive, command, focus, ipc, move_cursor,
                      place, wait_for_window, window_events, windows)
from sway_screen import grim, pixel  # noqa: E402,F401

USER = "tessuvo-wayland"
SOCKET = "wayland-1"
OUTPUT = "HEADLESS-1"
# Taken around useradd: parallel runs may each find the user missing.
USER_LOCK = Path(tempfile.gettempdir()) / "tessuvo-wayland-useradd.lock"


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
