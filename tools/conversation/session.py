"""A private desktop for end-to-end runs: an Xvfb display, a Wine prefix, the
demo chat window and tessuvo.exe, and the operator's side of the calibration.

Every process started here is ended by stop_session(), by its own id, and the
Wine prefix's server with `wineserver -k`; nothing else is touched.
"""

import os
import select
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
# Runs side by side need prefixes of their own: a session's end stops its
# prefix's server, which would end the other run's programs too.
PREFIX = Path(os.environ.get("TESSUVO_WINE_PREFIX") or ROOT / "build" / "wineprefix-conversation")

# What the responder prints around every click and move.
MOVE = "[INFO]模拟鼠标移动成功\n\n"
CLICK = "[INFO]模拟点击成功\n\n"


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


def wine_path(path):
    """The path as a Windows program sees it through Wine's Z: drive."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def unescape_line(text):
    out, i = [], 0
    mapping = {"\\": "\\", "n": "\n", "r": "\r", "t": "\t"}
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in mapping:
            out.append(mapping[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def find_executable(build_dir, name):
    for candidate in (build_dir / name, build_dir / "driver" / name, build_dir / "demo" / name):
        if candidate.is_file():
            return candidate
    raise HarnessError(f"{name} not found under {build_dir}; build the windows preset first")


def build_default(build_dir):
    """Builds (or brings up to date) the programs of a run in build/windows, so
    that a harness named in the README works on a fresh clone; a build folder
    given by the caller is taken as it is."""
    if Path(build_dir).resolve() == (ROOT / "build" / "windows").resolve():
        subprocess.run([str(ROOT / "tools" / "build-preset.sh"), "windows", "tessuvo-demo-programs"], check=True)


def docs_url(build_dir):
    """The documentation address the build put at the end of the help reply."""
    cache = build_dir / "CMakeCache.txt"
    for line in cache.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("TESSUVO_DOCS_URL:"):
            return line.split("=", 1)[1]
    raise HarnessError(f"TESSUVO_DOCS_URL missing from {cache}")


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


@dataclass
class Event:
    at: float  # when the demo handled it, ms
    kind: str
    detail: str
    input_at: int = None  # when the mouse or key input behind it was generated, ms


def _read_new_lines(path, offset):
    """The complete lines added to `path` after byte `offset`, and the offset after them."""
    if not path.exists():
        return [], offset
    with open(path, "rb") as file:
        file.seek(offset)
        data = file.read()
    end = data.rfind(b"\n") + 1  # a line still being written waits for the next read
    return data[:end].decode("utf-8", "replace").split("\n")[:-1], offset + end


def read_events(session):
    """Every event the demo logged so far, in order (the session's own list: do not change it)."""
    lines, session.event_offset = _read_new_lines(session.events, session.event_offset)
    for line in lines:
        parts = line.split("\t", 3)
        if len(parts) != 4:
            continue
        at = float(parts[0])
        input_at = None
        if parts[1]:
            # A 32-bit millisecond count on the same clock as `at` under Wine.
            input_at = int(at) - (int(at) - int(parts[1])) % 2**32
        session.event_cache.append(Event(at, parts[2], unescape_line(parts[3]), input_at))
    return session.event_cache


def read_transcript(session):
    """(direction, text) per message; direction is "in" or "out"."""
    lines, session.transcript_offset = _read_new_lines(session.transcript, session.transcript_offset)
    for line in lines:
        if line.startswith("<< "):
            session.transcript_cache.append(("in", unescape_line(line[3:])))
        elif line.startswith(">> "):
            session.transcript_cache.append(("out", unescape_line(line[3:])))
            session.sent_cache.append(session.transcript_cache[-1][1])
    return session.transcript_cache


def sent_lines(session):
    """Every line the chat window sent so far (the session's own list: do not change it)."""
    read_transcript(session)
    return session.sent_cache


def _start_process(session, name, args, **kwargs):
    process = subprocess.Popen(args, env=session.env, **kwargs)
    session.processes.append((name, process))
    return process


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


def _prepare_prefix(session):
    if (session.prefix / "system.reg").exists():
        return
    session.prefix.mkdir(parents=True, exist_ok=True)
    print(f"creating the Wine prefix {session.prefix} (once)", flush=True)
    with open(session.out_dir / "wineboot.log", "wb") as log:
        subprocess.run(["wineboot", "-i"], env=session.env, stdout=log, stderr=subprocess.STDOUT, timeout=300)
        subprocess.run(["wineserver", "-w"], env=session.env, stdout=log, stderr=subprocess.STDOUT, timeout=120)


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


def lay_out_files(session):
    """Empties session.out_dir of the last run's files (folders stay) and sets
    up the chat's inbox, transcript and event log in it."""
    session.out_dir.mkdir(parents=True, exist_ok=True)
    for old in session.out_dir.iterdir():
        if old.is_file():
            old.unlink()
    session.inbox = session.out_dir / "inbox"
    session.inbox.mkdir(exist_ok=True)
    for old in session.inbox.iterdir():
        old.unlink()
    session.transcript = session.out_dir / "transcript.txt"
    session.events = session.out_dir / "events.tsv"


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


def write_stdin(session, text):
    session.tessuvo.stdin.write(text.encode("utf-8"))
    session.tessuvo.stdin.flush()


def send_message(session, text, timeout=20):
    """Makes `text` appear as a new incoming bubble; returns the demo's time of it."""
    return wait_appeared(session, post_message(session, text), text, timeout)


def post_message(session, text):
    """Hands `text` to the chat window, which shows it within its inbox poll;
    returns what wait_appeared() needs. Every earlier message must have
    appeared already."""
    session.messages_sent += 1
    name = f"{session.messages_sent:06d}"
    temporary = session.inbox / f"{name}.tmp"
    seen = len(read_events(session))
    temporary.write_bytes(text.encode("utf-8"))
    os.rename(temporary, session.inbox / f"{name}.msg")
    return seen


def wait_appeared(session, seen, text, timeout=20):
    """The demo's time of the message posted at event count `seen`."""
    def appeared():
        return next((e for e in read_events(session)[seen:] if e.kind == "appear"), None)

    event = wait_until(appeared, timeout, f"the message {text[:40]!r} to appear")
    if event.detail != text:
        raise HarnessError(f"the demo showed {event.detail!r} instead of {text!r}")
    return event.at


def calibrate(session, first_message, interval_ms):
    """Answers the dialogue as an operator would; returns the stdout offset where the cycle begins."""
    return start_cycle(session, calibrate_until_interval(session, first_message), interval_ms)


def calibrate_until_interval(session, first_message):
    """The dialogue up to the interval question, which start_cycle() answers;
    the stdout offset after that question. Two responders on one desktop each
    take the pointer through their calibration in turn, then both start. (The
    last question takes any key, and read from a pipe it takes the line break
    left after the interval: the interval is what starts the cycle.)"""
    out = session.stdout
    at = wait_for_text(out, "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n", 0, timeout=120)
    send_message(session, first_message)
    write_stdin(session, "\n")
    at = wait_for_text(out, "[INFO]10s后将记录鼠标位置\n", at)
    move_pointer(session, *session.probe)
    at = wait_for_text(out, "[INFO]请不要移动页面 3s后将记录位置颜色\n", at, timeout=20)
    at = wait_for_text(out, "[INFO]5s后将记录鼠标位置\n", at, timeout=20)
    move_pointer(session, *session.input_point)
    return wait_for_text(out, "请输入循环间隔时间（单位：ms 建议1000）：", at, timeout=20)


def start_cycle(session, at, interval_ms):
    """Answers the interval question and the last one; the stdout offset where the cycle begins."""
    write_stdin(session, f"{interval_ms}\n")
    at = wait_for_text(session.stdout, "准备好后按任意键正式运行机器人\n", at)
    write_stdin(session, "\n")
    return wait_for_text(session.stdout, "[INFO]进入主函数\n\n", at)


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
