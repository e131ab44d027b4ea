"""The harness's child processes: starting one as part of a session, capturing
its output as it arrives, and waiting for what it prints or for any other
condition, with HarnessError when the wait runs out.
"""

import os
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path


class HarnessError(Exception):
    """Something the harness waited for did not happen."""


@dataclass
class Stream:
    """One captured output stream of a child process."""

    name: str
    log_path: Path
    echo: bool = False
    data: bytearray = field(default_factory=bytearray)
    closed: bool = False
    changed: threading.Condition = field(default_factory=threading.Condition)

    def text(self):
        # Wine's console writes "\r\n"; the checks compare "\n".
        with self.changed:
            raw = bytes(self.data)
        return raw.decode("utf-8", "replace").replace("\r\n", "\n")


def _pump(pipe, stream):
    with open(stream.log_path, "wb") as log:
        while True:
            chunk = os.read(pipe.fileno(), 65536)
            if not chunk:
                break
            log.write(chunk)
            log.flush()
            with stream.changed:
                stream.data.extend(chunk)
                stream.changed.notify_all()
            if stream.echo:
                sys.stdout.buffer.write(chunk.replace(b"\r\n", b"\n"))
                sys.stdout.flush()
    with stream.changed:
        stream.closed = True
        stream.changed.notify_all()


def wait_for_text(stream, needle, start=0, timeout=30.0):
    """Offset just past the first `needle` at or after `start` in the stream's text."""
    deadline = time.monotonic() + timeout
    while True:
        text = stream.text()
        found = text.find(needle, start)
        if found >= 0:
            return found + len(needle)
        remaining = deadline - time.monotonic()
        if remaining <= 0 or stream.closed:
            tail = text[max(start, len(text) - 600):]
            raise HarnessError(f"no {needle!r} on {stream.name} within {timeout:.0f} s; it ends with:\n{tail}")
        with stream.changed:
            stream.changed.wait(min(remaining, 0.05))


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.02)


def _start_process(session, name, args, **kwargs):
    process = subprocess.Popen(args, env=session.env, **kwargs)
    session.processes.append((name, process))
    return process
