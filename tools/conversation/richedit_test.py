#!/usr/bin/env python3
"""The whole conversation against the chat window of the RichEdit family
(tessuvo-richedit-chat.exe) under Wine, once as it copies a message and once
with --paragraph-mark, where every copied message ends with "\\r":

- every command is answered exactly once, and its reply is the expected one
  with line breaks set aside (the RichEdit input box drops a typed line feed,
  so a reply of several lines arrives as one);
- the console shows each command without a paragraph mark ("\\x0d"), and
  nothing reaches standard error.

Then one command under each mode that keeps a reply from going out, to prove
the window's modes: --drop-injected (injected clicks and keys are dropped, as
for a chat above the responder's integrity level) and --ctrl-enter-sends
(Enter breaks the line): nothing may be sent.

    richedit_test.py [--build-dir build/windows] [--out-dir build/conversation-richedit]
                     [--variant plain|paragraph-mark|drop-injected|ctrl-enter-sends ...] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
import time
from pathlib import Path

import conversation_test as C
import expected as E
import harness_frame as H
import session as S

VARIANTS = {"plain": (), "paragraph-mark": ("--paragraph-mark",)}
# Modes in which no reply can go out: each is played one command long, and
# the window's event log must show why (kinds of events it must hold).
UNSENT = {"drop-injected": (("--drop-injected",), ("dropped-click", "dropped-key")),
          "ctrl-enter-sends": (("--ctrl-enter-sends",), ("line-break",))}
# RichEdit counts clicks less than the double-click time (500 ms) apart as one
# run, so a shorter interval would join one pass's triple click with the next
# (a fourth click selects a word): 300 ms and the 200 ms before the first
# click keep them apart.
INTERVAL_MS = 300


def without_line_breaks(lines):
    return [line.replace("\r", "").replace("\n", "") for line in lines]


def steps(docs_url):
    # The clipboard holder and the decoys have their own test against the demo window.
    return [C.Step(s.message, s.replies, s.why) for s in C.full_conversation(docs_url) if not s.decoy]


def play(session, results, variant, step):
    before = len(S.sent_lines(session))
    S.send_message(session, step.message)
    wanted = step.replies or []
    S.wait_until(lambda: len(S.sent_lines(session)) >= before + len(wanted), 40,
                 f"the reply to {step.message[:40]!r}")
    # A few more passes: a second answer would show now.
    time.sleep(4 * INTERVAL_MS / 1000 + 0.5)
    sent = S.sent_lines(session)[before:]
    results.check(without_line_breaks(sent) == without_line_breaks(wanted),
                  f"{variant}: reply to {step.message[:40]!r}: {step.why}",
                  f"  expected {C.show(wanted)}\n  sent     {C.show(sent)}")
    if step.replies is not None:
        shown = f"[INFO]指令内容：{step.message[1:]}\n"
        results.check(shown in session.stdout.text(), f"{variant}: console shows {shown.strip()[:60]!r}")


def play_unsent(session, results, variant):
    """One command under a mode that keeps the reply from going out: the
    window must log what stopped it, and send nothing."""
    S.send_message(session, "/hello bot")
    wanted = UNSENT[variant][1]
    kinds = lambda: {e.kind for e in S.read_events(session)}
    S.wait_until(lambda: all(kind in kinds() for kind in wanted), 30, f"{wanted} in the window's event log")
    time.sleep(4 * INTERVAL_MS / 1000 + 0.5)
    sent = S.sent_lines(session)
    results.check(sent == [], f"{variant}: nothing sent, the window logged {', '.join(wanted)}",
                  f"  sent {C.show(sent)}")


def play_conversation(session, results, variant, first, cursor):
    S.wait_for_text(session.stdout, f"[INFO]收到消息：{first}\n", cursor, timeout=30)
    results.check(True, f"{variant}: the calibrated colour matches the newest message")
    for step in steps(S.docs_url(session.build_dir)):
        play(session, results, variant, step)
    S.screenshot(session, "end")
    copies = [e.detail for e in S.read_events(session) if e.kind == "copy"]
    marked = [c for c in copies if c.endswith("\r")]
    wanted = len(copies) if VARIANTS[variant] else 0
    results.check(copies and len(marked) == wanted,
                  f"{variant}: {len(marked)} of {len(copies)} copies ended with the paragraph mark")
    results.check("\\x0d" not in session.stdout.text(), f"{variant}: no paragraph mark reaches the console")
    # A copy gesture that came while the window was still typing out a long
    # reply lands after the responder's wait: warned, not read, copied again.
    errors = session.stderr.text()
    copies_failed = errors.count(E.COPY_FAILED)
    results.check(errors.replace(E.COPY_FAILED, "") == "",
                  f"{variant}: nothing else on standard error ({copies_failed} copies that copied nothing)",
                  f"  stderr {C.show(errors)}")


def run_variant(args, variant, results):
    build_dir = Path(args.build_dir).resolve()
    out_dir = Path(args.out_dir).resolve() / variant
    with H.case(results, f"{variant}: conversation ran to its end") as played:
        flags = VARIANTS[variant] if variant in VARIANTS else UNSENT[variant][0]
        session = played.opened(S.new_session(build_dir, out_dir, echo=args.live, chat_flags=flags))
        session.demo_exe = S.find_executable(build_dir, "tessuvo-richedit-chat.exe")
        S.open_desktop(session)
        first = "你好，我是一条普通消息 👋"
        cursor = S.calibrate(session, first, INTERVAL_MS)
        if variant in UNSENT:
            play_unsent(session, results, variant)
        else:
            play_conversation(session, results, variant, first, cursor)
        results.check(session.tessuvo.poll() is None, f"{variant}: the responder still runs")
    print(f"{variant}: logs, transcript and screenshots in {out_dir}", flush=True)


def main():
    parser = H.wine_options(__doc__, "conversation-richedit")
    parser.add_argument("--variant", action="append", choices=sorted(VARIANTS) + sorted(UNSENT))
    args = parser.parse_args()
    S.build_default(args.build_dir)
    results = H.Results()
    for variant in args.variant or list(VARIANTS) + list(UNSENT):
        run_variant(args, variant, results)
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
