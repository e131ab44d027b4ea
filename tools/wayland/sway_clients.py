"""The desktop's clients: each started as the desktop's unprivileged user in a
process group of its own (Chromium, foot, a GTK3 script, or any program),
with the files and folders in that user's home they may write, and ended by
its group's id.

Imported through sway_session, which puts tools/linux-chat on the path.
"""

import os
import shutil
import subprocess
from pathlib import Path

import linux_session as L
from sway_ipc import SwayError


def _own(path, uid, gid, mode):
    path.mkdir(parents=True, exist_ok=True)
    os.chown(path, uid, gid)
    os.chmod(path, mode)


def as_user(sway):
    """subprocess.Popen's arguments that run a process as the desktop's user."""
    return {"user": sway.uid, "group": sway.gid, "extra_groups": []}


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


def end_client(sway, process):
    """Ends one client's process group by its id."""
    L._end_group(process)
    sway.clients = [(n, p) for n, p in sway.clients if p is not process]
