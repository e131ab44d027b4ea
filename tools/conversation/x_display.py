"""The X display of a session: a private Xvfb, the operator's mouse on it,
and screenshots of it.
"""

import os
import select
import subprocess
import time

from child_processes import HarnessError


def start_xvfb(numbers, args, log_path):
    """Xvfb on the first display number of `numbers` that it can take:
    (process, number). Xvfb takes a number atomically (its lock file, then its
    sockets) and names it on -displayfd only once it holds it and takes
    clients; a number that another server holds or takes first makes it fail,
    and the next is tried. So runs that start at once never share a display,
    and another server's socket is never taken for ours."""
    numbers = list(numbers)
    for number in numbers:
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        read_end, write_end = os.pipe()
        try:
            with open(log_path, "wb") as log:
                process = subprocess.Popen(["Xvfb", f":{number}", "-displayfd", str(write_end), "-nolisten", "tcp",
                                            *args], stdout=log, stderr=subprocess.STDOUT,
                                           stdin=subprocess.DEVNULL, pass_fds=(write_end,))
        finally:
            os.close(write_end)
        # Xvfb writes the number and its line end apart, and ends when it
        # cannot write either: the pipe stays open until the whole line is in.
        answer = b""
        deadline = time.monotonic() + 20
        try:
            while not answer.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
                piece = os.read(read_end, 32) if ready else b""
                if not piece:
                    break
                answer += piece
        finally:
            os.close(read_end)
        if answer == f"{number}\n".encode():
            return process, number
        process.kill()
        process.wait()
    raise HarnessError(f"no free X display between :{numbers[0]} and :{numbers[-1]}")


def _start_xvfb(session):
    session.xvfb, session.display = start_xvfb(range(120, 181), ["-screen", "0", f"{session.screen}x24", "-noreset"],
                                               session.out_dir / "xvfb.log")
    session.env["DISPLAY"] = f":{session.display}"


def xdotool(session, *args):
    subprocess.run(["xdotool", *map(str, args)], env=session.env, check=True, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def move_pointer(session, x, y):
    """The operator moves the mouse: with xdotool, or as the session's
    pointer_mover does it where xdotool cannot (a Wayland desktop)."""
    mover = getattr(session, "pointer_mover", None)
    if mover is not None:
        mover(x, y)
    else:
        xdotool(session, "mousemove", x, y)


def screenshot(session, name):
    """Saves the chat window's part of the screen; never fails the run."""
    path = session.out_dir / f"{name}.png"
    try:
        subprocess.run(["import", "-display", f":{session.display}", "-window", "root", "-crop", session.shot_area,
                        str(path)], env=session.env, timeout=20, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path
    except (subprocess.SubprocessError, OSError):
        return None
