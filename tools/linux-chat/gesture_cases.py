#!/usr/bin/env python3
"""Gestures that do not take effect, on X11, against the chat page in
Chromium in three of its modes (see page.html):

  ctrl-enter    Enter only breaks the line;
  refuse-paste  the input box takes no pasted text: Enter finds it empty.
      No reply leaves the box and the command stays the newest message: it is
      answered on three passes, then "[WARNING]回复未出现在聊天中
      同一指令已连续回复3次 暂停回复直到出现新消息" comes once and it is not
      evaluated again; the next different command is answered (three times,
      one more warning). Nothing is sent.
  late-copy     every other copy lands after the responder's wait, while the
      selection highlight covers the probe point: that pass warns
      "[WARNING]未能复制消息 跳过", reads nothing and clears the selection
      with a click, and a later pass copies the message again. Every command
      is answered exactly once.

The responder keeps running in each.

    gesture_cases.py [--binary build/linux/tessuvo] [--out-dir DIR] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import argparse
import signal
import sys
import time
from pathlib import Path

import linux_session as L

import conversation_test as C  # noqa: E402 - found through linux_session's path
import session as S  # noqa: E402

# Chromium counts a press within 500 ms of the last as the next click of a
# multiple click: the click that clears a selection and the next gesture's
# first click stay well apart.
INTERVAL_MS = 1000
FIRST_MESSAGE = "你好，我是一条普通消息 👋"
REPEATED = "[WARNING]回复未出现在聊天中 同一指令已连续回复3次 暂停回复直到出现新消息\n\n"
EVALUATED = "[INFO]指令内容："
HOLD_SECONDS = 4.0


def open_page(args, mode):
    session = L.new_session(args.binary, Path(args.out_dir).resolve() / mode, echo=args.live, page_modes=(mode,))
    L.open_desktop(session)
    cursor = S.calibrate(session, FIRST_MESSAGE, INTERVAL_MS)
    return session, cursor


def play_reply_never_sent(args, results, mode):
    session = None
    try:
        session, cursor = open_page(args, mode)
        for number, message in enumerate(["/hello bot", "/setPassphrase 甲&乙"], start=1):
            S.send_message(session, message)
            S.wait_until(lambda: session.stderr.text().count(REPEATED) >= number, 60,
                         f"the warning about {message!r} answered again and again")
            time.sleep(HOLD_SECONDS)
            out = session.stdout.text()[cursor:]
            evaluated = out.count(EVALUATED + message[1:] + "\n")
            results.check(evaluated == 3, f"{mode}: {message!r} answered on three passes, then paused",
                          f"  evaluated {evaluated} time(s)")
            results.check(session.stderr.text() == REPEATED * number, f"{mode}: one warning for {message!r}",
                          f"  stderr {C.show(session.stderr.text())}")
        results.check(S.sent_lines(session) == [], f"{mode}: nothing sent", f"  sent {S.sent_lines(session)}")
        results.check(session.tessuvo.poll() is None, f"{mode}: the responder still runs")
    except (S.HarnessError, OSError, ValueError) as error:
        results.check(False, f"{mode}: the case ran to its end", f"  {error}")
        if session is not None and session.xvfb is not None:
            L.screenshot(session, "failure")
    finally:
        if session is not None:
            L.stop_session(session)


def play_late_copy(args, results):
    mode = "late-copy"
    session = None
    try:
        session, _ = open_page(args, mode)
        C.play_late_copies(session, results, mode, "slow-copy")
        results.check(session.tessuvo.poll() is None, f"{mode}: the responder still runs")
    except (S.HarnessError, OSError, ValueError) as error:
        results.check(False, f"{mode}: the case ran to its end", f"  {error}")
        if session is not None and session.xvfb is not None:
            L.screenshot(session, "failure")
    finally:
        if session is not None:
            L.stop_session(session)


def main():
    # A time limit's SIGTERM unwinds like an error, so every process is still ended.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=str(L.ROOT / "build" / "linux" / "tessuvo"))
    parser.add_argument("--out-dir", default=str(L.ROOT / "build" / "linux-gestures"))
    parser.add_argument("--live", action="store_true")
    args = parser.parse_args()
    C.INTERVAL_MS = INTERVAL_MS
    results = C.Results()
    for mode in ("ctrl-enter", "refuse-paste"):
        play_reply_never_sent(args, results, mode)
    play_late_copy(args, results)
    print(f"logs and screenshots: {args.out_dir}")
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
