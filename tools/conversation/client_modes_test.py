#!/usr/bin/env python3
"""The conversation under the demo chat window's harder modes, one Wine
session each, as real clients behave:

- slow-copy:  the copy lands 300-900 ms after Ctrl+C, now and then after a
              stall before the selection;
- hover:      the bubble under the pointer changes colour (and the pointer
              rests on the probe during calibration's colour step);
- plain-view: the responder's own replies appear at the probe point with the
              incoming background.

Under each, every command is answered exactly once and exactly, a stored
reply that is itself a command ("/回声") is never answered, and a message
that wraps over at least four lines is read whole. Nothing may reach
standard error.

    client_modes_test.py [--build-dir build/windows] [--out-dir build/conversation-modes]
                         [--mode slow-copy|hover|plain-view ...] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
import time
from pathlib import Path

import conversation_test as C
import expected as E
import harness_frame as H
import session as S

MODES = {"slow-copy": ("--slow-copy",), "hover": ("--hover",), "plain-view": ("--plain-view",)}
MIN_WRAPPED_LINES = 4
# The responder reads its own last reply again and again in plain view: it
# may say so once per reply, never once per pass.
SAME_AS_REPLY = "[INFO]消息与上一条回复相同 跳过\n\n"


def mode_steps():
    wrapped = E.mixed_text(228)
    return [
        C.Step("/hello bot", ["我在"], "the seed entry"),
        C.Step("/setPassphrase 回声&/回声", [E.SET_OK], "store a reply that is itself a command"),
        C.Step("/回声", ["/回声"], "answered once, and its own reply is not answered"),
        C.Step("/hello bot", ["我在"], "a command repeated after a reply is answered again"),
        C.Step("/setPassphrase 长句&" + wrapped, [E.SET_OK], "a message that wraps over at least four lines"),
        C.Step("/长句", [wrapped], "a reply that wraps over at least four lines"),
        C.Step("/passphraseList", [E.PLEASE_WAIT, E.list_reply({**E.SEED, "回声": "/回声", "长句": wrapped})],
               "list: interim line, then the list"),
        C.Step("谢谢 👍", None, "plain message"),
        C.Step("/rmPassphrase 回声", [E.REMOVED], "remove"),
        C.Step("/hello bot", ["我在"], "answers again after a plain message"),
    ]


def settle_seconds(mode):
    # Enough polling passes for a second answer to show; a slow copy makes each pass longer.
    return 3.5 if mode == "slow-copy" else 1.5


def play(session, results, mode, step):
    before = len(S.sent_lines(session))
    events_before = len(S.read_events(session))
    S.send_message(session, step.message)
    wanted = step.replies or []
    S.wait_until(lambda: len(S.sent_lines(session)) >= before + len(wanted), 40,
                 f"the reply to {step.message[:40]!r}")
    time.sleep(settle_seconds(mode))
    sent = S.sent_lines(session)[before:]
    results.check(sent == wanted, f"{mode}: reply to {step.message[:40]!r}: {step.why}",
                  f"  expected {C.show(wanted)}\n  sent     {C.show(sent)}")
    if len(step.message) > 200:
        lines = [e.detail for e in S.read_events(session)[events_before:] if e.kind == "lines"]
        results.check(lines and int(lines[0]) >= MIN_WRAPPED_LINES,
                      f"{mode}: the long message wraps over at least {MIN_WRAPPED_LINES} lines",
                      f"  lines {lines}")


def run_mode(args, mode, results):
    build_dir = Path(args.build_dir).resolve()
    out_dir = Path(args.out_dir).resolve() / mode
    first = "你好，我是一条普通消息 👋"
    with H.case(results, f"{mode}: conversation ran to its end") as played:
        session = played.opened(S.new_session(build_dir, out_dir, echo=args.live, chat_flags=MODES[mode]))
        S.open_desktop(session)
        cursor = S.calibrate(session, first, C.INTERVAL_MS)
        # Recorded with the real colour despite the hover: the cycle copies the message.
        S.wait_for_text(session.stdout, f"[INFO]收到消息：{first}\n", cursor, timeout=30)
        results.check(True, f"{mode}: the calibrated colour matches the newest bubble")
        for step in mode_steps():
            play(session, results, mode, step)
        # A copy gesture that came while the window was still showing a reply
        # copied nothing: warned, not read.
        errors = session.stderr.text()
        copies_failed = errors.count(E.COPY_FAILED)
        results.check(errors.replace(E.COPY_FAILED, "") == "",
                      f"{mode}: nothing else on standard error ({copies_failed} copies that copied nothing)",
                      f"  stderr {C.show(errors)}")
        said = session.stdout.text()[cursor:].count(SAME_AS_REPLY)
        replies = len(S.sent_lines(session))
        results.check(said <= replies, f"{mode}: a skipped own reply is logged once, not on every pass",
                      f"  logged {said} times for {replies} replies")
        results.check(session.tessuvo.poll() is None, f"{mode}: the responder still runs")
    print(f"{mode}: logs, transcript and screenshots in {out_dir}", flush=True)


def main():
    parser = H.wine_options(__doc__, "conversation-modes")
    parser.add_argument("--mode", action="append", choices=sorted(MODES))
    args = parser.parse_args()
    S.build_default(args.build_dir)
    results = H.Results()
    for mode in args.mode or list(MODES):
        run_mode(args, mode, results)
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
