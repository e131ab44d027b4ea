"""Other Wine programs that get in the responder's way: one that holds the
clipboard for a while, and decoy windows over the chat window that log what
reaches them. Each is ended by its own id.
"""

import os
import select
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from child_processes import HarnessError, _start_process
from wine_build import find_executable, wine_path


def _read_line(process, timeout, what):
    """The next line of the process's standard output, without its line break."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        ready, _, _ = select.select([process.stdout], [], [], remaining)
        if ready:
            chunk = os.read(process.stdout.fileno(), 1)
            if not chunk:
                raise HarnessError(f"the clipboard holder ended (status {process.wait()}) before {what}")
            data += chunk
    return data.decode("utf-8", "replace").strip()


def hold_clipboard(session, milliseconds):
    """Has another program open the clipboard and keep it for `milliseconds`;
    returns that program's process once it holds the clipboard."""
    exe = find_executable(session.build_dir, "tessuvo-clipboard-holder.exe")
    with open(session.out_dir / "clipboard-holder.log", "ab") as log:
        process = _start_process(session, "holder", ["wine", str(exe), str(milliseconds)],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
    line = _read_line(process, 60, "the clipboard to be held")
    if line != "held":
        raise HarnessError(f"the clipboard holder said {line!r} instead of 'held'")
    return process


def wait_released(process, timeout):
    line = _read_line(process, timeout, "the clipboard to be released")
    if line != "released":
        raise HarnessError(f"the clipboard holder said {line!r} instead of 'released'")
    process.wait(timeout=30)


@dataclass
class Decoy:
    process: subprocess.Popen
    log: Path


def start_decoy(session, rect, colour=None, take_focus=False):
    """Opens another program's topmost window over `rect` (x, y, width, height),
    painted in `colour` ("RRGGBB"), that logs every click and key it receives;
    with `take_focus` it takes the foreground whenever the chat window (started
    with --call-decoy) calls it. Returns once the window is shown."""
    exe = find_executable(session.build_dir, "tessuvo-decoy.exe")
    session.decoys_started += 1
    log = session.out_dir / f"decoy-{session.decoys_started}.log"
    args = ["wine", str(exe), "--log", wine_path(log), "--rect", ",".join(map(str, rect))]
    if colour:
        args += ["--colour", colour]
    if take_focus:
        args.append("--take-focus-when-called")
    with open(session.out_dir / "decoy-console.log", "ab") as console:
        process = _start_process(session, "decoy", args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=console)
    decoy = Decoy(process, log)
    line = _read_line(process, 60, "the decoy window")
    if line != "ready":
        raise HarnessError(f"the decoy said {line!r} instead of 'ready'")
    return decoy


def decoy_received(decoy):
    """The clicks, key presses and characters that reached the decoy so far."""
    if not decoy.log.exists():
        return []
    lines = decoy.log.read_text(encoding="utf-8", errors="replace").splitlines()
    return [line for line in lines if line.split("\t", 1)[0] in ("click", "key", "char")]


def stop_decoy(session, decoy):
    """Ends the decoy by its id; its windows go with it."""
    if decoy.process.poll() is None:
        decoy.process.kill()
    decoy.process.wait(timeout=30)
    decoy.process.stdout.close()
    session.processes = [(name, p) for name, p in session.processes if p is not decoy.process]
