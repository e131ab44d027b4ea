"""A private desktop for end-to-end runs: an Xvfb display, a Wine prefix, the
demo chat window and tessuvo.exe, and the operator's side of the calibration.

This module holds the session record and its start and stop; the parts live
in modules of their own, and every name of theirs that the harnesses use as
session.NAME is imported here:

- child_processes: starting the session's processes, their captured output,
  and the waits (HarnessError);
- wine_build: the build's programs and the Wine prefix;
- chat_files: the demo window's inbox, event log and transcript;
- x_display: the Xvfb display, the operator's mouse and screenshots;
- calibration: the operator's answers on the responder's console;
- wine_obstacles: the clipboard holder and the decoy windows.

Every process started here is ended by stop_session(), by its own id, and the
Wine prefix's server with `wineserver -k`; nothing else is touched.
"""

import os
import subprocess
import threading
from dataclasses import dataclass, field
from pathlib import Path

from calibration import calibrate, calibrate_until_interval, start_cycle, write_stdin  # noqa: F401
from chat_files import (Event, _read_new_lines, lay_out_files, post_message, read_events,  # noqa: F401
                        read_transcript, send_message, sent_lines, unescape_line, wait_appeared)
from child_processes import (HarnessError, Stream, _pump, _start_process, wait_for_text,  # noqa: F401
                             wait_until)
from wine_build import PREFIX, ROOT, _prepare_prefix, build_default, docs_url, find_executable, wine_path  # noqa: F401
from wine_obstacles import (Decoy, _read_line, decoy_received, hold_clipboard, start_decoy,  # noqa: F401
                            stop_decoy, wait_released)
from x_display import _start_xvfb, move_pointer, screenshot, start_xvfb, xdotool  # noqa: F401

# What the responder prints around every click and move.
MOVE = "[INFO]模拟鼠标移动成功\n\n"
CLICK = "[INFO]模拟点击成功\n\n"


@dataclass
class Session:
    out_dir: Path
    build_dir: Path
    env: dict
    display: int = 0
    processes: list = field(default_factory=list)  # (name, Popen), in start order
    xvfb: subprocess.Popen = None
    tessuvo: subprocess.Popen = None
    stdout: Stream = None
    stderr: Stream = None
    inbox: Path = None
    transcript: Path = None
    events: Path = None
    probe: tuple = (0, 0)
    input_point: tuple = (0, 0)
    messages_sent: int = 0
    wine_started: bool = False
    echo: bool = False  # copy the responder's console to ours as it arrives
    demo_exe: Path = None
    tessuvo_exe: Path = None
    prefix: Path = PREFIX
    # What was parsed of the event log and transcript so far, so that a long
    # run reads each file once and not again on every poll.
    event_cache: list = field(default_factory=list)
    event_offset: int = 0
    transcript_cache: list = field(default_factory=list)
    sent_cache: list = field(default_factory=list)
    transcript_offset: int = 0
    chat_flags: tuple = ()  # the demo window's modes, e.g. ("--slow-copy",)
    decoys_started: int = 0
    screen: str = "1280x1024"  # the Xvfb screen's size
    shot_area: str = "800x600+0+0"  # what screenshot() keeps of the screen


def new_session(build_dir, out_dir, echo=False, prefix=PREFIX, chat_flags=()):
    """A session record with its files laid out; starts nothing. Runs that may
    overlap need prefixes of their own: stop_session() ends its prefix's server.

    Call open_desktop() and then, in a finally block, stop_session().
    """
    env = dict(os.environ)
    env.update({"WINEPREFIX": str(prefix), "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
                "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    session = Session(out_dir=out_dir, build_dir=build_dir, env=env, echo=echo, prefix=prefix,
                      chat_flags=tuple(chat_flags))
    lay_out_files(session)
    session.demo_exe = find_executable(build_dir, "tessuvo-demo-chat.exe")
    session.tessuvo_exe = find_executable(build_dir, "tessuvo.exe")
    return session


def open_desktop(session):
    """Xvfb, the prefix, the demo window, then tessuvo.exe with its console piped."""
    _start_xvfb(session)
    session.wine_started = True
    _prepare_prefix(session)
    open_chat(session)


def join_desktop(host, out_dir, chat_flags=()):
    """A second session on `host`'s desktop (its display and Wine prefix),
    with its own files, chat window (started with `chat_flags`, e.g. a
    position) and tessuvo.exe. Stop it before the host: stop_session() of
    the host ends the desktop."""
    session = Session(out_dir=out_dir, build_dir=host.build_dir, env=dict(host.env), display=host.display,
                      echo=host.echo, prefix=host.prefix, chat_flags=tuple(chat_flags), demo_exe=host.demo_exe,
                      tessuvo_exe=host.tessuvo_exe, screen=host.screen, shot_area=host.shot_area)
    lay_out_files(session)
    open_chat(session)
    return session


def open_chat(session):
    """The demo window, then tessuvo.exe with its console piped, on the session's desktop."""
    # The demo window first: Wine's very first SetCursorPos may do nothing
    # before a Wine window exists.
    with open(session.out_dir / "demo-console.log", "wb") as demo_log:
        _start_process(session, "demo", ["wine", str(session.demo_exe), "--inbox", wine_path(session.inbox),
                                         "--transcript", wine_path(session.transcript),
                                         "--events", wine_path(session.events), *session.chat_flags],
                       stdout=demo_log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    ready = wait_until(lambda: [e for e in read_events(session) if e.kind == "ready"], 120, "the demo window")
    fields = dict(part.split("=", 1) for part in ready[0].detail.split())
    session.probe = tuple(int(v) for v in fields["probe"].split(","))
    session.input_point = tuple(int(v) for v in fields["input"].split(","))

    session.stdout = Stream("stdout", session.out_dir / "tessuvo-stdout.log", echo=session.echo)
    session.stderr = Stream("stderr", session.out_dir / "tessuvo-stderr.log", echo=session.echo)
    session.tessuvo = _start_process(session, "tessuvo", ["wine", str(session.tessuvo_exe)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for pipe, stream in ((session.tessuvo.stdout, session.stdout), (session.tessuvo.stderr, session.stderr)):
        threading.Thread(target=_pump, args=(pipe, stream), daemon=True).start()


def stop_session(session):
    """Ends, by id, every process this session started; safe to call twice."""
    for name, process in reversed(session.processes):
        if process.poll() is None:
            process.kill()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        for pipe in (process.stdin, process.stdout, process.stderr):
            if pipe:
                try:
                    pipe.close()
                except OSError:
                    pass
    session.processes.clear()
    if session.wine_started:
        subprocess.run(["wineserver", "-k"], env=session.env, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.wine_started = False
    if session.xvfb is not None:
        if session.xvfb.poll() is None:
            session.xvfb.terminate()
        try:
            session.xvfb.wait(timeout=10)
        except subprocess.TimeoutExpired:
            session.xvfb.kill()
            session.xvfb.wait()
        session.xvfb = None
