#!/usr/bin/env python3
"""Gestures that do not take effect, under Wine, against the RichEdit-family
chat window (tessuvo-richedit-chat.exe) in two of its modes:

  dropped     --drop-injected: the window drops injected clicks on it and
              injected keys while it is in front, as Windows does for a chat
              client above the responder's integrity level. With the window
              in front, every Ctrl+C is dropped and the copy copies nothing:
              the operator's own clipboard ("/help", put there with xclip)
              is never read or answered, "[WARNING]未能复制消息 跳过" comes
              once. With another program's window in front (the decoy,
              clicked by the harness as an operator would), the clicks on the
              chat are dropped and it never comes to the front: no Ctrl+C is
              sent, the decoy gets no key, "[WARNING]聊天窗口不在前台 未复制消息"
              comes once.
  ctrl-enter  --ctrl-enter-sends: Enter only breaks the line, so no reply
              leaves the input box and the command stays the newest message.
              It is evaluated once; its repeat read finds the reply still in
              the box and warns "[WARNING]回车键未发送回复
              请在聊天软件中设置按回车键发送消息" once. The next different
              command is evaluated once and its reply goes into the emptied
              box: Ctrl+Enter by hand at the end sends that reply alone.

In both, nothing is sent and the responder keeps running. Then the demo chat
window (tessuvo-demo-chat.exe) in one mode:

  late-copy   --late-copy: every other copy lands 1.2-1.5 s after Ctrl+C,
              after the responder's wait, while the selection covers the
              whole bubble, the probe point too: that pass warns
              "[WARNING]未能复制消息 跳过", reads nothing and clears the
              selection with a click, and a later pass copies the message
              again. Every command is answered exactly once.

    gesture_cases.py [--build-dir build/windows] [--out-dir build/conversation-gestures] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import subprocess
import sys
import time
from pathlib import Path

import closed_loop as CL
import conversation_test as C
import expected as E
import harness_frame as H
import session as S

INTERVAL_MS = 300
FIRST_MESSAGE = "你好，我是一条普通消息 👋"
OPERATOR_CLIPBOARD = "/help"
NOT_IN_FRONT = "[WARNING]聊天窗口不在前台 未复制消息\n\n"
# Long enough for many passes, each of which could warn again or send.
HOLD_SECONDS = 3.0


def open_chat(played, args, name, flags, before_calibration=None, chat_exe="tessuvo-richedit-chat.exe"):
    build_dir = Path(args.build_dir).resolve()
    session = played.opened(S.new_session(build_dir, Path(args.out_dir).resolve() / name, echo=args.live,
                                          chat_flags=flags))
    session.demo_exe = S.find_executable(build_dir, chat_exe)
    S.open_desktop(session)
    if before_calibration:
        before_calibration(session)
    cursor = S.calibrate(session, FIRST_MESSAGE, INTERVAL_MS)
    return session, cursor


def put_on_clipboard(session, text):
    """The operator's own copy: xclip owns the X clipboard, which Wine offers
    its programs, until another program takes it."""
    process = S._start_process(session, "operator's clipboard", ["xclip", "-quiet", "-selection", "clipboard"],
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process.stdin.write(text.encode("utf-8"))
    process.stdin.close()
    process.stdin = None
    time.sleep(0.5)


def events_since(session, kinds, start):
    return [e for e in S.read_events(session)[start:] if e.kind in kinds]


def play_dropped(args, results):
    with H.case(results, "dropped input: the case ran to its end") as played:
        session, cursor = open_chat(played, args, "dropped", ("--drop-injected",),
                                    before_calibration=lambda s: put_on_clipboard(s, OPERATOR_CLIPBOARD))
        # The window in front: the gesture's keys are dropped.
        S.wait_until(lambda: E.COPY_FAILED in session.stderr.text(), 30, "the first copy to copy nothing")
        S.send_message(session, "/hello bot")
        time.sleep(HOLD_SECONDS)
        out = session.stdout.text()[cursor:]
        errors = session.stderr.text()
        results.check("[INFO]收到消息：" not in out, "chat in front, keys dropped: nothing read, "
                      f"the operator's {OPERATOR_CLIPBOARD!r} not answered", f"  stdout {C.show(out)}")
        results.check(errors == E.COPY_FAILED, "chat in front, keys dropped: the copy warning once, nothing else",
                      f"  stderr {C.show(errors)}")
        results.check(events_since(session, ("dropped-key",), 0) != [], "the window dropped the injected keys")

        # Another program in front: the clicks on the chat are dropped, and
        # it never comes to the front.
        errors_before = len(session.stderr.text())
        decoy = S.start_decoy(session, (900, 100, 200, 60))
        try:
            S.xdotool(session, "mousemove", 950, 130, "click", "1")
            warned = True
            try:
                S.wait_until(lambda: NOT_IN_FRONT in session.stderr.text()[errors_before:], 20, "the warning")
            except S.HarnessError:
                warned = False
            time.sleep(HOLD_SECONDS)
        finally:
            S.stop_decoy(session, decoy)
        keys = [line for line in S.decoy_received(decoy) if line.split("\t", 1)[0] in ("key", "char")]
        errors = session.stderr.text()[errors_before:]
        results.check(warned and errors == NOT_IN_FRONT,
                      "another window in front: no Ctrl+C, the warning once, nothing else",
                      f"  stderr {C.show(errors)}")
        results.check(not keys, "another window in front: it received no key", f"  it received {keys[:20]}")
        results.check(S.sent_lines(session) == [], "nothing sent", f"  sent {S.sent_lines(session)}")
        results.check(session.tessuvo.poll() is None, "dropped input: the responder still runs")


def play_ctrl_enter(args, results):
    with H.case(results, "Ctrl+Enter sends: the case ran to its end") as played:
        session, cursor = open_chat(played, args, "ctrl-enter", ("--ctrl-enter-sends",))

        def send_by_hand():
            S.xdotool(session, "mousemove", *session.input_point, "click", "1")
            S.xdotool(session, "key", "ctrl+Return")
        CL.play_enter_does_not_send(session, results, "ctrl-enter", cursor, send_by_hand)


def play_late_copy(args, results):
    with H.case(results, "late-copy: the case ran to its end") as played:
        session, _ = open_chat(played, args, "late-copy", ("--late-copy",), chat_exe="tessuvo-demo-chat.exe")
        C.play_late_copies(session, results, "late-copy", "copy-later")
        results.check(session.tessuvo.poll() is None, "late-copy: the responder still runs")


def main():
    args = H.wine_options(__doc__, "conversation-gestures").parse_args()
    results = H.Results()
    play_dropped(args, results)
    play_ctrl_enter(args, results)
    C.INTERVAL_MS = INTERVAL_MS
    play_late_copy(args, results)
    print(f"logs and screenshots: {args.out_dir}")
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
