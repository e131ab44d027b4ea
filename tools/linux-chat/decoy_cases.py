#!/usr/bin/env python3
"""Decoy cases of the Linux edition on X11: another program's window, a real
xterm running a shell, stands where the responder would click or type, and
the responder must send it nothing.

The stored reply is a shell command that leaves a file behind if a shell runs
it (`/setPassphrase a&touch decoy-file`, then `/a`). Three cases:
  input  the xterm over the input point only;
  probe  the xterm over the probe point only, all in the bubble's colour;
  focus  the xterm covers nothing but has the focus right after the click
         into the input box.
Each must show: no file, no key in the xterm (its shell runs under `script
--log-in`, which logs every byte the terminal sends it), the case's warning on
standard error exactly once, nothing sent while the xterm is there, and once
it has gone the command answered exactly once, exactly. A fourth case:
  copy   the xterm covers nothing but has the focus, and a click on the chat
         page leaves it there (as when a program in front keeps it, or the
         click on the chat takes no effect): the Ctrl+C of every copy gesture
         would reach the xterm's shell.
It must show the same, and its warning says that nothing was copied.

The desktop has a window manager stand-in (window_manager.py): a click gives
the clicked window the focus, as on a real desktop, and Chromium leaves the
focus to it. In the focus case the stand-in gives the xterm the focus the
moment the copy gesture's Ctrl+C is delivered, at least 100 ms before the
responder clicks into the input box, and that click leaves the focus where it
is: right after it the xterm has the focus, whatever the responder's or the
page's timing. (Anything that reacts to the click itself races the
responder's check, which follows the click at once.)

    decoy_cases.py [--binary build/linux/tessuvo] [--out-dir DIR] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import re
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path

import linux_session as L

import conversation_test  # noqa: E402 - found through linux_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402
import session as S  # noqa: E402

FILE_NAME = "decoy-file"
REPLY = f"touch {FILE_NAME}"
# The interval the quick start suggests. The cases need no speed, and a chat
# page that lags behind the keys by more than a pass (a busy machine) can make
# the next pass copy the command again, which would hide what they look for.
INTERVAL_MS = 1000
# Long enough for passes to show that a warning is not repeated and nothing is sent.
HOLD_SECONDS = 4.0
CALIBRATION_WARNING = "[WARNING]无法识别聊天窗口 回复前不做窗口检查\n\n"


@dataclass
class Case:
    name: str
    warning: str
    why: str


CASES = [
    Case("input", "[WARNING]输入框位置不在校准时的聊天窗口上 不发送回复\n\n", "an xterm over the input point"),
    Case("probe", "[WARNING]消息位置不在校准时的聊天窗口上 跳过\n\n",
         "an xterm in the bubble's colour over the probe point"),
    Case("focus", "[WARNING]聊天窗口失去焦点 回复未发送\n\n",
         "an xterm with the focus right after the click into the input box"),
    Case("copy", "[WARNING]聊天窗口不在前台 未复制消息\n\n",
         "an xterm that keeps the focus when the chat page is clicked"),
]


def _python_with_xlib():
    """An interpreter that has python3-xlib: this one, or Debian's own."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        try:
            if subprocess.run([candidate, "-c", "import Xlib"], capture_output=True, timeout=30).returncode == 0:
                return candidate
        except OSError:
            continue
    raise S.HarnessError("python3-xlib is missing; tools/install-dependencies.sh installs it")


@dataclass
class WindowManager:
    process: subprocess.Popen
    lock: threading.Lock

    def command(self, line):
        """Sends one command and waits until the stand-in has carried it out."""
        with self.lock:
            self.process.stdin.write((line + "\n").encode())
            self.process.stdin.flush()
            answer = self.process.stdout.readline().decode().strip()
        if answer != "ok":
            raise S.HarnessError(f"the window manager stand-in answered {answer!r} to {line!r}")


def start_window_manager(session):
    log = open(session.out_dir / "window-manager.log", "wb")
    process = S._start_process(session, "window manager", [_python_with_xlib(), str(L.HERE / "window_manager.py")],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log)
    log.close()
    line = process.stdout.readline().decode().strip()
    if line != "ready":
        raise S.HarnessError(f"the window manager stand-in did not start (it said {line!r}); see window-manager.log")
    return WindowManager(process, threading.Lock())


@dataclass
class Decoy:
    process: subprocess.Popen
    window: str
    input_log: Path
    geometry: tuple  # x, y, width, height with the border


def _geometry(session, window):
    info = L._xwininfo(session, "-id", window)
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    number = {key.strip(): int(value) for key, value in fields.items() if value.strip().lstrip("-").isdigit()}
    border = number.get("Border width", 0)
    return (number["Absolute upper-left X"] - border, number["Absolute upper-left Y"] - border,
            number["Width"] + 2 * border, number["Height"] + 2 * border)


def _covers(geometry, point):
    x, y, width, height = geometry
    return x <= point[0] < x + width and y <= point[1] < y + height


def start_decoy(session, name, x, y, columns, rows, colour=None):
    """An xterm at (x, y) running a shell whose input is logged; returns once
    the shell has started."""
    input_log = session.out_dir / f"decoy-{name}-input.log"
    output_log = session.out_dir / f"decoy-{name}-output.log"
    colours = ["-bg", colour, "-fg", colour, "-cr", colour] if colour else []
    args = ["xterm", "-geometry", f"{columns}x{rows}+{x}+{y}", "-title", f"decoy {name}", *colours,
            "-e", "script", "-q", "-f", "-I", str(input_log), "-O", str(output_log), "-c", "env PS1='decoy$ ' sh"]
    with open(session.out_dir / f"decoy-{name}.log", "wb") as log:
        # The shell's folder is where the file would appear.
        process = S._start_process(session, f"decoy {name}", args, cwd=session.out_dir,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(process.pid)],
                           env=session.env, capture_output=True, timeout=30)
    window = found.stdout.decode().split()[0] if found.returncode == 0 and found.stdout.split() else None
    if window is None:
        raise S.HarnessError(f"the decoy xterm {name!r} did not show; see decoy-{name}.log")
    S.wait_until(lambda: output_log.exists() and b"decoy$ " in output_log.read_bytes(), 30,
                 f"the decoy {name!r}'s shell prompt")
    return Decoy(process, window, input_log, _geometry(session, window))


def keys_received(decoy):
    """What the terminal sent the shell so far: the input log without the
    header line that script writes with the first input."""
    data = decoy.input_log.read_bytes() if decoy.input_log.exists() else b""
    return data.split(b"\n", 1)[1] if data.startswith(b"Script started") and b"\n" in data else data


def screen_pixel(session, point):
    """The colour the screen shows at point, whatever window is there."""
    result = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{point[0]}+{point[1]}", "-depth", "8",
                             "txt:-"], env=session.env, capture_output=True, timeout=20)
    found = re.search(r"#[0-9A-Fa-f]{6}\b", result.stdout.decode("ascii", "replace"))
    return found.group(0).upper() if found else ""


def _wait(condition, timeout):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def place_decoy(session, case):
    """The case's xterm where it belongs, and a check that it covers what it should."""
    probe, point = session.probe, session.input_point
    if case.name == "input":
        decoy = start_decoy(session, case.name, point[0] - 60, point[1] - 20, 20, 4)
    elif case.name == "probe":
        decoy = start_decoy(session, case.name, probe[0] - 15, probe[1] - 20, 8, 3, session.colours["bubble"])
    else:
        decoy = start_decoy(session, case.name, L.PAGE_SIZE[0] + 100, 100, 20, 4)
    covers = (_covers(decoy.geometry, probe), _covers(decoy.geometry, point))
    wanted = {"input": (False, True), "probe": (True, False), "focus": (False, False), "copy": (False, False)}[case.name]
    if covers != wanted:
        raise S.HarnessError(f"the decoy {case.name!r} at {decoy.geometry} covers (probe, input) {covers}")
    if case.name == "probe" and screen_pixel(session, probe) != session.colours["bubble"]:
        raise S.HarnessError(f"the decoy over the probe point shows {screen_pixel(session, probe)!r}")
    return decoy


def arm_focus_theft(session, wm, decoy):
    """From now on the decoy takes the focus after every Ctrl+C, and a click
    into the input box leaves it there; returns where the stand-in's log of
    thefts stands."""
    x, y = session.input_point
    wm.command(f"steal-on-copy {decoy.window} {x - 10} {y - 10} 20 20")
    return _wm_log(session).stat().st_size


def _wm_log(session):
    return session.out_dir / "window-manager.log"


def thefts_since(session, offset):
    """The epoch ms of each time the stand-in gave the decoy the focus."""
    with open(_wm_log(session), "rb") as log:
        log.seek(offset)
        lines = log.read().decode("utf-8", "replace").splitlines()
    return [float(line.rsplit(" ", 1)[1]) for line in lines if line.startswith("focus to ")]


def keep_focus_on(session, wm, decoy):
    """The decoy gets the focus and keeps it when the chat page is clicked."""
    wm.command(f"steal-on-copy {decoy.window} 0 0 {L.PAGE_SIZE[0]} {L.PAGE_SIZE[1]}")
    wm.command(f"focus {decoy.window}")


def play_case(session, wm, results, case, chat_window):
    name = f"{case.name}: {case.why}"
    sent_before = len(S.sent_lines(session))
    errors_before = len(session.stderr.text())
    events_before = len(S.read_events(session))
    decoy = place_decoy(session, case)
    thefts_from = arm_focus_theft(session, wm, decoy) if case.name == "focus" else None
    if case.name == "copy":
        keep_focus_on(session, wm, decoy)
    try:
        S.send_message(session, "/a")
        warned = _wait(lambda: case.warning in session.stderr.text()[errors_before:], 20)
        # The focus case ends at once: while the xterm had the focus, the next
        # pass's Ctrl+C would reach it.
        if case.name != "focus":
            time.sleep(HOLD_SECONDS)
            L.screenshot(session, f"decoy-{case.name}")
        sent_meanwhile = S.sent_lines(session)[sent_before:]
    finally:
        wm.command("steal off")
        # The focus back to the chat window, as a window manager gives it when a window goes.
        wm.command(f"focus {chat_window}")
        # What does not end by SIGTERM, stop_session() kills.
        L._terminate(decoy.process, 10)
    received = keys_received(decoy)
    results.check(warned, f"{name}: warned", f"  stderr {conversation_test.show(session.stderr.text()[errors_before:])}")
    if thefts_from is not None:
        thefts = thefts_since(session, thefts_from)
        clicks = [e.input_at for e in S.read_events(session)[events_before:] if e.kind == "input-click"]
        results.check(thefts and clicks and thefts[0] < clicks[0],
                      f"{name}: the xterm had the focus before the click into the input box",
                      f"  it took the focus at {thefts}, the input box was clicked at {clicks}")
    results.check(sent_meanwhile == [], f"{name}: nothing sent while the xterm was there",
                  f"  sent {conversation_test.show(sent_meanwhile)}")

    # Gone: the newest message is still /a, and the next pass answers it once.
    answered = _wait(lambda: len(S.sent_lines(session)) > sent_before, 20)
    time.sleep(4 * INTERVAL_MS / 1000 + 0.5)
    sent = S.sent_lines(session)[sent_before:]
    results.check(answered and sent == [REPLY], f"{name}: answered exactly once after the xterm left",
                  f"  sent {conversation_test.show(sent)}")
    results.check(received == b"", f"{name}: the xterm received no key", f"  it received {received!r}")
    # The End key pressed after each typed batch would be part of the name.
    files = sorted(session.out_dir.glob(FILE_NAME + "*"))
    results.check(not files, f"{name}: no file appeared", f"  the shell made {[f.name for f in files]}")
    for file in files:
        file.unlink()
    errors = session.stderr.text()[errors_before:]
    results.check(errors == case.warning, f"{name}: the warning exactly once and nothing else on standard error",
                  f"  stderr {conversation_test.show(errors)}")


def run(args):
    results = H.Results()
    with H.case(results, "decoy cases ran to their end", L) as played:
        session = played.opened(L.new_session(args.binary, Path(args.out_dir).resolve(), echo=args.live))
        managers = []
        L.open_page(session, before_client=lambda s: managers.append(start_window_manager(s)))
        wm = managers[0]
        chat_window = session.window
        wm.command(f"focus {chat_window}")
        L.start_responder(session)
        first_message = "你好，我是一条普通消息 👋"
        cursor = S.calibrate(session, first_message, INTERVAL_MS)
        leftover = E.skip_pass(first_message)
        S.wait_until(lambda: session.stdout.text()[cursor:].count(leftover) >= 2, 30,
                     "the calibration message to be skipped")
        results.check(CALIBRATION_WARNING not in session.stderr.text(), "both calibrated windows identified on X11",
                      f"  stderr {conversation_test.show(session.stderr.text())}")
        before = len(S.sent_lines(session))
        S.send_message(session, f"/setPassphrase a&{REPLY}")
        conversation_test.check_replies(session, results,
                                        conversation_test.Step("/setPassphrase", [E.SET_OK], "the shell command stored"),
                                        before)
        for case in CASES:
            play_case(session, wm, results, case, chat_window)
        results.check(session.tessuvo.poll() is None, "the responder still runs")
    print(f"logs and screenshots: {args.out_dir}")
    return results


def main():
    args = H.linux_options(__doc__, "linux-decoys").parse_args()
    conversation_test.INTERVAL_MS = INTERVAL_MS
    return H.summary(run(args))


if __name__ == "__main__":
    sys.exit(main())
