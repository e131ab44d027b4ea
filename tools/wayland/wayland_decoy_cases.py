#!/usr/bin/env python3
"""The decoy cases on headless sway: a foot terminal (a native Wayland client)
running a shell stands where the responder would click or type, and the
responder must send it nothing. The cases, the stored shell command and the
checks are the X11 edition's (tools/linux-chat/decoy_cases.py):
  input  foot over the input point only;
  probe  foot over the probe point only, all in the bubble's colour;
  focus  foot takes the focus the moment the copy of the command lands, and
         takes it back whenever the chat page gets it (a click into the input
         box gives it to the page for a moment);
  copy   foot has the focus from the start and takes it back the same way:
         the Ctrl+C of every copy gesture would reach its shell.
Sway takes the place of the X11 run's window manager stand-in: a click gives
the clicked window the focus, and the focus moves through its IPC, which
tells of every change as it happens. The page tiles and foot floats: sway
raises a floating window that gets the focus, so a floating page would come
back over foot at the responder's first click; a floating window stays over
every tiled one.

With --focus-only the responder runs without SWAYSOCK, as on a wlroots
compositor without sway's IPC: it knows which window is activated (the
toplevel list) and nothing of what lies under a point. foot over a point then
gets the responder's click, and with it the focus, and still no key: the
input case warns that the chat lost the focus, the probe case that the chat
is not in front.

    wayland_decoy_cases.py [--focus-only] [--binary build/linux/tessuvo] [--out-dir DIR] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
import threading
import time
from pathlib import Path

import sway_session as W
import wayland_session as WS

import conversation_test  # noqa: E402 - found through wayland_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402
import session as S  # noqa: E402

D = WS.linux_chat_module("decoy_cases")
FOCUS_ONLY_CALIBRATION = "[WARNING]本桌面不告知鼠标位置下的窗口 回复前只检查聊天窗口是否在前台\n\n"
# What each case warns when only the focus is told.
FOCUS_ONLY_WARNINGS = {"input": "[WARNING]聊天窗口失去焦点 回复未发送\n\n",
                       "probe": "[WARNING]聊天窗口不在前台 未复制消息\n\n"}


def start_decoy(session, name, x, y, width, height, colour=None):
    """foot at (x, y), width x height logical pixels, running a shell whose input is logged."""
    input_log = W.user_file(session.sway, f"decoy-{name}-input.log")
    output_log = W.user_file(session.sway, f"decoy-{name}-output.log")
    title = f"tessuvo-decoy-{name}"
    options = []
    if colour:
        colour = colour.lstrip("#")
        options = ["-o", f"colors.background={colour}", "-o", f"colors.foreground={colour}",
                   "-o", f"cursor.color={colour} {colour}"]
    # The shell's folder is where the file would appear: the desktop's user may write it.
    folder = W.user_folder(session.sway, f"decoy-{name}-folder")
    process = W.start_foot(session.sway, name=f"decoy-{name}", title=title, args=[
        *options, f"--window-size-pixels={width}x{height}", f"--working-directory={folder}",
        "--", "script", "-q", "-f", "-I", str(input_log), "-O", str(output_log), "-c", "env PS1='decoy$ ' sh"])
    window = W.wait_for_window(session.sway, lambda node: node.get("app_id") == title, 30, f"the decoy {name!r}")
    W.place(session.sway, window["id"], x, y)
    rect = W.wait_for_window(session.sway, lambda node: node["id"] == window["id"] and
                             (node["rect"]["x"], node["rect"]["y"]) == (x, y), 10, f"the decoy {name!r} placed")["rect"]
    S.wait_until(lambda: b"decoy$ " in output_log.read_bytes(), 30, f"the decoy {name!r}'s shell prompt")
    decoy = D.Decoy(process, str(window["id"]), input_log, (rect["x"], rect["y"], rect["width"], rect["height"]))
    decoy.folder = folder
    return decoy


def place_decoy(session, case):
    probe, point = session.probe, session.input_point
    if case.name == "input":
        decoy = start_decoy(session, case.name, point[0] - 60, point[1] - 20, 160, 60)
    elif case.name == "probe":
        decoy = start_decoy(session, case.name, probe[0] - 15, probe[1] - 20, 60, 44, session.colours["bubble"])
    else:
        decoy = start_decoy(session, case.name, session.origin[0] + 850, 100, 160, 60)
    covers = (D._covers(decoy.geometry, probe), D._covers(decoy.geometry, point))
    wanted = {"input": (False, True), "probe": (True, False), "focus": (False, False), "copy": (False, False)}[case.name]
    if covers != wanted:
        raise S.HarnessError(f"the decoy {case.name!r} at {decoy.geometry} covers (probe, input) {covers}")
    if case.name == "probe":
        # The tree has foot in its place before the screen shows it there.
        S.wait_until(lambda: WS.pixel(session, *probe) == session.colours["bubble"], 10,
                     f"the decoy over the probe point to show {session.colours['bubble']}")
    return decoy


class FocusThief:
    """Gives the decoy the focus back whenever the chat page gets it, and logs when."""

    def __init__(self, session, decoy):
        self.sway, self.chat, self.decoy = session.sway, session.con_id, int(decoy.window)
        self.thefts = []
        self.lock = threading.Lock()
        self.end = W.window_events(self.sway, self._on_event)

    def _on_event(self, event):
        if event.get("change") == "focus" and event.get("container", {}).get("id") == self.chat:
            self.steal()

    def steal(self):
        with self.lock:
            W.focus(self.sway, self.decoy)
            self.thefts.append(time.time() * 1000)


def play_case(session, results, case):
    name = f"{case.name}: {case.why.replace('an xterm', 'foot')}"
    if session.focus_only:
        case = D.Case(case.name, FOCUS_ONLY_WARNINGS.get(case.name, case.warning), case.why)
    sent_before = len(S.sent_lines(session))
    errors_before = len(session.stderr.text())
    events_before = len(S.read_events(session))
    decoy = place_decoy(session, case)
    thief = None
    try:
        if case.name == "copy":
            thief = FocusThief(session, decoy)
            thief.steal()
        seen = S.post_message(session, "/a")
        S.wait_appeared(session, seen, "/a")
        if case.name == "focus":
            # From the moment the copy lands, as the X11 stand-in does at the Ctrl+C.
            S.wait_until(lambda: [e for e in S.read_events(session)[events_before:] if e.kind == "copy"], 20,
                         "the copy of '/a'")
            thief = FocusThief(session, decoy)
            thief.steal()
        warned = D._wait(lambda: case.warning in session.stderr.text()[errors_before:], 20)
        if case.name != "focus":
            time.sleep(D.HOLD_SECONDS)
            WS.screenshot(session, f"decoy-{case.name}")
        sent_meanwhile = S.sent_lines(session)[sent_before:]
    finally:
        if thief is not None:
            thief.end()
        W.end_client(session.sway, decoy.process)
        # The focus back to the chat window, as sway gives it when a window goes.
        W.focus(session.sway, session.con_id)
    received = D.keys_received(decoy)
    results.check(warned, f"{name}: warned", f"  stderr {conversation_test.show(session.stderr.text()[errors_before:])}")
    if case.name == "focus":
        clicks = [e.at for e in S.read_events(session)[events_before:] if e.kind == "input-click"]
        results.check(thief.thefts and (not clicks or thief.thefts[0] < clicks[0]),
                      f"{name}: foot had the focus before the click into the input box",
                      f"  it took the focus at {thief.thefts}, the input box was clicked at {clicks}")
    results.check(sent_meanwhile == [], f"{name}: nothing sent while foot was there",
                  f"  sent {conversation_test.show(sent_meanwhile)}")
    answered = D._wait(lambda: len(S.sent_lines(session)) > sent_before, 20)
    time.sleep(4 * D.INTERVAL_MS / 1000 + 0.5)
    sent = S.sent_lines(session)[sent_before:]
    results.check(answered and sent == [D.REPLY], f"{name}: answered exactly once after foot left",
                  f"  sent {conversation_test.show(sent)}")
    results.check(received == b"", f"{name}: foot received no key", f"  it received {received!r}")
    files = sorted(decoy.folder.glob(D.FILE_NAME + "*"))
    results.check(not files, f"{name}: no file appeared", f"  the shell made {[f.name for f in files]}")
    errors = session.stderr.text()[errors_before:]
    results.check(errors == case.warning, f"{name}: the warning exactly once and nothing else on standard error",
                  f"  stderr {conversation_test.show(errors)}")


def check_calibration(session, results):
    errors = session.stderr.text()
    if not session.focus_only:
        results.check(D.CALIBRATION_WARNING not in errors, "both calibrated windows identified on sway",
                      f"  stderr {conversation_test.show(errors)}")
        return
    results.check(errors == FOCUS_ONLY_CALIBRATION, "without sway's IPC the chat window learned, only the focus checked",
                  f"  stderr {conversation_test.show(errors)}")
    events = S.read_events(session)
    first_copy = next((e.at for e in events if e.kind == "copy"), float("inf"))
    clicks = [e.at for e in events if e.kind == "input-click" and e.at < first_copy]
    results.check(len(clicks) == 1, "the chat window learned by one click into the input box before the first copy",
                  f"  the input box was clicked at {clicks}, the first copy at {first_copy}")


def run(args):
    results = H.Results()
    session = WS.new_session(args.binary, Path(args.out_dir).resolve(), echo=args.live, tiled=True)
    session.focus_only = args.focus_only
    with H.case(results, "decoy cases ran to their end", WS, screenshot=True) as played:
        played.opened(session)
        WS.open_page(session)
        if session.focus_only:
            session.env.pop("SWAYSOCK")
        WS.start_responder(session)
        first_message = "你好，我是一条普通消息 👋"
        cursor = S.calibrate(session, first_message, D.INTERVAL_MS)
        leftover = E.skip_pass(first_message)
        S.wait_until(lambda: session.stdout.text()[cursor:].count(leftover) >= 2, 30,
                     "the calibration message to be skipped")
        check_calibration(session, results)
        before = len(S.sent_lines(session))
        S.send_message(session, f"/setPassphrase a&{D.REPLY}")
        conversation_test.check_replies(session, results,
                                        conversation_test.Step("/setPassphrase", [E.SET_OK], "the shell command stored"),
                                        before)
        for case in D.CASES:
            play_case(session, results, case)
        results.check(session.tessuvo.poll() is None, "the responder still runs")
    print(f"logs and screenshots: {args.out_dir}")
    return results


def main():
    parser = H.linux_options(__doc__, None)
    parser.add_argument("--focus-only", action="store_true", help="the responder without sway's IPC")
    args = parser.parse_args()
    if args.out_dir is None:
        args.out_dir = str(S.ROOT / "build" / ("wayland-decoys-focus-only" if args.focus_only else "wayland-decoys"))
    conversation_test.INTERVAL_MS = D.INTERVAL_MS
    return H.summary(run(args))


if __name__ == "__main__":
    sys.exit(main())
