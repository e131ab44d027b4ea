#!/usr/bin/env python3
"""Gestures that do not take effect, on X11, against the chat page in
Chromium in three of its modes (see page.html):

  ctrl-enter    Enter only breaks the line: no reply leaves the box and the
      command stays the newest message. It is evaluated once; its repeat read
      finds the reply still in the box and warns "[WARNING]回车键未发送回复
      请在聊天软件中设置按回车键发送消息" once. The next different command is
      evaluated once and its reply goes into the emptied box: Ctrl+Enter by
      hand at the end sends that reply alone.
  refuse-paste  the input box takes no pasted text: the read-back finds it
      empty, the reply goes in once more and again does not arrive; no Enter
      is pressed, "[WARNING]输入框中的回复不完整 未发送" comes once, and the
      command is evaluated once. Nothing is sent.
  late-copy     every other copy lands after the responder's wait, while the
      selection highlight covers the probe point: that pass warns
      "[WARNING]未能复制消息 跳过", reads nothing and clears the selection
      with a click, and a later pass copies the message again. Every command
      is answered exactly once.

The responder keeps running in each.

    gesture_cases.py [--binary build/linux/tessuvo] [--out-dir DIR] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
import time
from pathlib import Path

import linux_session as L

import closed_loop as CL  # noqa: E402 - found through linux_session's path
import conversation_test as C  # noqa: E402
import harness_frame as H  # noqa: E402
import session as S  # noqa: E402

# Chromium counts a press within 500 ms of the last as the next click of a
# multiple click: the click that clears a selection and the next gesture's
# first click stay well apart.
INTERVAL_MS = 1000
FIRST_MESSAGE = "你好，我是一条普通消息 👋"
HOLD_SECONDS = 4.0


def open_page(played, args, mode):
    session = played.opened(L.new_session(args.binary, Path(args.out_dir).resolve() / mode, echo=args.live,
                                          page_modes=(mode,)))
    L.open_desktop(session)
    cursor = S.calibrate(session, FIRST_MESSAGE, INTERVAL_MS)
    return session, cursor


def play_reply_never_sent(args, results, mode):
    with H.case(results, f"{mode}: the case ran to its end", L) as played:
        session, cursor = open_page(played, args, mode)
        if mode == "ctrl-enter":
            CL.play_enter_does_not_send(session, results, mode, cursor, lambda: L.send_box_by_hand(session))
            return
        message = "/setPassphrase 甲&乙"
        S.send_message(session, message)
        S.wait_until(lambda: CL.INCOMPLETE_IN_BOX in session.stderr.text(), 30, "the incomplete reply's warning")
        time.sleep(HOLD_SECONDS)
        count = CL.evaluated(session, cursor, message)
        results.check(count == 1, f"{mode}: {message!r} evaluated once", f"  evaluated {count} time(s)")
        results.check(session.stderr.text() == CL.INCOMPLETE_IN_BOX, f"{mode}: the warning once, nothing else",
                      f"  stderr {C.show(session.stderr.text())}")
        refused = [e for e in S.read_events(session) if e.kind == "paste-refused"]
        results.check(len(refused) >= 2, f"{mode}: the reply was put in once more ({len(refused)} pastes refused)")
        results.check(S.sent_lines(session) == [], f"{mode}: nothing sent", f"  sent {S.sent_lines(session)}")
        results.check(session.tessuvo.poll() is None, f"{mode}: the responder still runs")


def play_late_copy(args, results):
    mode = "late-copy"
    with H.case(results, f"{mode}: the case ran to its end", L) as played:
        session, _ = open_page(played, args, mode)
        C.play_late_copies(session, results, mode, "slow-copy")
        results.check(session.tessuvo.poll() is None, f"{mode}: the responder still runs")


def main():
    args = H.linux_options(__doc__, "linux-gestures").parse_args()
    C.INTERVAL_MS = INTERVAL_MS
    results = H.Results()
    for mode in ("ctrl-enter", "refuse-paste"):
        play_reply_never_sent(args, results, mode)
    play_late_copy(args, results)
    print(f"logs and screenshots: {args.out_dir}")
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
