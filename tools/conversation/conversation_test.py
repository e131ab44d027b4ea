#!/usr/bin/env python3
"""End-to-end conversation: tessuvo.exe answers the demo chat window under Wine
on a private Xvfb display, calibrated as an operator would, and every reply is
checked in the transcript and every pass in the console log. One command
arrives while another program (tessuvo-clipboard-holder.exe) holds the
clipboard: every pass until it lets go must log the failed placeholder write
(the window could not copy, so nothing is read, or the read failed) and type
nothing, and the command must then be answered exactly once.

    conversation_test.py [--build-dir build/windows] [--out-dir build/conversation]
                         [--short] [--live]

--short plays a few messages only (for a first look); --live copies the
responder's console to ours as it arrives. Ends with "N passed, N failed";
the exit status is non-zero when a check failed.
"""

import sys
import time
from dataclasses import dataclass
from pathlib import Path

import decoy_cases
import expected as E
import harness_frame as H
import session as S
# Also the harnesses' C.Results and C.show.
from harness_frame import Results, show

INTERVAL_MS = 100
# Long enough for several passes to find the clipboard busy: each waits up to
# a second for a copy that cannot land.
HOLD_MS = 5000


@dataclass
class Step:
    message: str
    replies: list = None  # None: not a command, nothing may be sent
    why: str = ""
    hold_ms: int = 0  # another program holds the clipboard this long when the message arrives
    decoy: str = ""  # another program's window in the way: a key of decoy_cases.CASES


def full_conversation(docs_url, long_value=None):
    long_value = long_value or E.mixed_text(500)
    return [
        Step("/hello bot", ["我在"], "the seed entry"),
        Step("/help", [E.help_reply(docs_url)], "help"),
        Step("/setPassphrase 天气&晴天 ☀️ 出门记得带伞 😀", [E.SET_OK], "set with a Chinese key and emoji"),
        Step("/天气", ["晴天 ☀️ 出门记得带伞 😀"], "stored value with emoji arrives intact"),
        Step("/setPassphrase 天气&多云 🌥", [E.SET_OK], "replace"),
        Step("/天气", ["多云 🌥"], "replaced value"),
        Step("/setPassphrase a&", [E.SET_REFUSED], "set of 16 bytes is refused"),
        Step("/setPassphrase 没有和号的设置", [E.SET_REFUSED], "set without & is refused"),
        Step("/rmPassphrase", [E.REMOVE_REFUSED], "remove without a key is refused"),
        Step("/rmPassphrase 不存在的键", [E.REMOVE_MISSING], "remove of a missing key"),
        Step("/setPassphrase 早安&早上好🌞", [E.SET_OK], "second Chinese entry"),
        Step("/rmPassphrase 天气", [E.REMOVED], "remove"),
        Step("/天气", [E.UNKNOWN], "removed key is gone"),
        Step("/早安", ["早上好🌞"], "answered once when another program frees the clipboard", hold_ms=HOLD_MS),
        Step("/passphraseList", [E.PLEASE_WAIT, E.list_reply({"hello bot": "我在", "早安": "早上好🌞"})],
             "list: interim line first, entries in byte order"),
        Step("/", [E.UNKNOWN], "lone /"),
        Step("谢谢 👍", None, "plain message is skipped on every pass"),
        Step(" /help", None, "a space before / is no command"),
        Step("/hello bot", ["我在"], "answers again after skipped messages"),
        Step("/setPassphrase 长文&" + long_value, [E.SET_OK], "set a 500-character mixed value"),
        Step("/长文", [long_value], "500-character mixed reply arrives intact"),
    ]


def short_conversation(docs_url):
    return [
        Step("/hello bot", ["我在"], "the seed entry"),
        Step("/help", [E.help_reply(docs_url)], "help"),
        Step("/setPassphrase 天气&晴天 ☀️ 😀", [E.SET_OK], "set"),
        Step("/天气", ["晴天 ☀️ 😀"], "lookup"),
        Step("/passphraseList", [E.PLEASE_WAIT, E.list_reply({"hello bot": "我在", "天气": "晴天 ☀️ 😀"})],
             "list"),
        Step("/天气", ["晴天 ☀️ 😀"], "answered once when another program frees the clipboard", hold_ms=HOLD_MS),
        Step("谢谢 👍", None, "plain message"),
    ]


def strip_passes(text, block):
    """`text` without the whole copies of `block` that it starts with; and their count."""
    count = 0
    while block and text.startswith(block):
        text = text[len(block):]
        count += 1
    return text, count


def check_replies(session, results, step, before):
    """Waits for the step's replies after the first `before` sent lines and
    checks that exactly they were sent."""
    S.wait_until(lambda: len(S.sent_lines(session)) >= before + len(step.replies), 30,
                 f"the reply to {step.message[:40]!r}")
    # A few more passes: a second answer or any stray line would show now.
    time.sleep(4 * INTERVAL_MS / 1000 + 0.5)
    sent = S.sent_lines(session)[before:]
    results.check(sent == step.replies, f"reply to {step.message[:40]!r}: {step.why}",
                  f"  expected {show(step.replies)}\n  sent     {show(sent)}")


def play_late_copies(session, results, label, late_event):
    """A few commands against a client whose copy now and then lands after
    the responder's wait (its window logs each such copy as `late_event`):
    every command answered once, and nothing on standard error but the
    warnings of the copies that came too late."""
    steps = [Step("/hello bot", ["我在"], "answered once"),
             Step("/setPassphrase 天气&晴天 ☀️", [E.SET_OK], "answered once"),
             Step("/天气", ["晴天 ☀️"], "answered once"),
             Step("/rmPassphrase 天气", [E.REMOVED], "answered once")]
    for step in steps:
        before = len(S.sent_lines(session))
        S.send_message(session, step.message)
        check_replies(session, results, step, before)
    late = [e for e in S.read_events(session) if e.kind == late_event]
    errors = session.stderr.text()
    results.check(late and errors.count(E.COPY_FAILED) >= 1 and errors.replace(E.COPY_FAILED, "") == "",
                  f"{label}: copies landed after the wait and were warned, nothing else on standard error",
                  f"  {len(late)} late copies\n  stderr {show(errors)}")


def play_command(session, results, step, cursor, leftover_pass):
    before = len(S.sent_lines(session))
    appeared_at = S.send_message(session, step.message)
    check_replies(session, results, step, before)
    text = session.stdout.text()
    segment, _ = strip_passes(text[cursor:], leftover_pass)
    block = E.command_pass(step.message, interim_line=len(step.replies) > 1)
    # While the window is still taking in a long reply, the next passes may
    # see the old bubble: their copy comes too early and copies nothing.
    placeholder = E.nothing_copied_pass()
    rest, late = strip_passes(segment[len(block):], placeholder)
    note = f" (+{late} passes that copied nothing while the window caught up)" if late else ""
    console_ok = results.check(segment.startswith(block) and placeholder.startswith(rest),
                               f"console for {step.message[:40]!r}{note}",
                               f"  expected {show(block)}\n  printed  {show(segment)}")
    if len(step.replies) > 1:
        sends = [e for e in S.read_events(session) if e.at >= appeared_at and e.kind == "send"]
        # An input method that hands keys back (fcitx5 in English mode) may
        # give them an old event time: then the times the window handled
        # them, for both lines, so that the two are on one clock.
        fresh = all(e.input_at is not None and e.input_at >= appeared_at for e in sends)
        sent_at = [e.input_at if fresh else e.at for e in sends]
        results.check(len(sends) >= 2 and sent_at[1] - sent_at[0] >= 1000,
                      "interim line goes out at least 1000 ms before the list",
                      f"  send events {[(e.input_at, e.at, e.detail[:20]) for e in sends]}")
    return (len(text) - len(rest) if console_ok else len(text)), placeholder


def play_contended(session, results, step, cursor, leftover_pass):
    """Another program holds the clipboard when the command arrives: every pass
    until it lets go logs both failures and types nothing; then the command is
    answered exactly once."""
    before = len(S.sent_lines(session))
    errors_before = len(session.stderr.text())
    events_before = len(S.read_events(session))
    holder = S.hold_clipboard(session, step.hold_ms)
    S.send_message(session, step.message)
    S.wait_until(lambda: (E.busy_errors(session.stderr.text()[errors_before:]) or 0) >= 2, step.hold_ms / 1000,
                 "two passes to find the clipboard busy")
    results.check(len(S.sent_lines(session)) == before, "nothing typed while the clipboard is held")
    S.wait_released(holder, step.hold_ms / 1000 + 30)
    check_replies(session, results, step, before)

    # Standard output: every busy pass, which copied nothing (the window's
    # own Ctrl+C failed) or found the clipboard held at its read, with nothing
    # read; perhaps a pass that copied nothing after the clipboard came free;
    # then the command's pass.
    text = session.stdout.text()
    segment, left = strip_passes(text[cursor:], leftover_pass)
    # The step before may end with passes that copied nothing, which read as busy passes do.
    busy = left if leftover_pass == E.busy_pass() else 0
    while True:
        segment, copied_nothing = strip_passes(segment, E.busy_pass())
        segment, held_at_read = strip_passes(segment, E.busy_read_pass())
        busy += copied_nothing + held_at_read
        if copied_nothing + held_at_read == 0:
            break
    placeholder = E.nothing_copied_pass()
    block = E.command_pass(step.message)
    rest, late = strip_passes(segment[len(block):], placeholder)
    console_ok = results.check(busy >= 2 and segment.startswith(block) and placeholder.startswith(rest),
                               f"console for {step.message[:40]!r}: {busy} busy passes",
                               f"  expected busy passes, then {show(block)}\n  printed  {show(text[cursor:])}")
    errors = session.stderr.text()[errors_before:]
    logged = E.busy_errors(errors)
    results.check(logged is not None and logged >= 2 and errors.count(E.COPY_FAILED) <= 2,
                  "each busy pass logged the failed write (and what it could not copy or read), nothing else",
                  f"  {busy} busy passes on standard output\n  stderr   {show(errors)}")
    copies = [e.kind for e in S.read_events(session)[events_before:] if e.kind.startswith("copy")]
    last_failed = len(copies) - 1 - copies[::-1].index("copy-failed") if "copy-failed" in copies else len(copies)
    results.check("copy" in copies[last_failed:],
                  "the window's own copy failed while the clipboard was held, then succeeded", f"  {copies}")
    return (len(text) - len(rest) if console_ok else len(text)), placeholder


def play_plain(session, results, step, cursor, leftover_pass):
    before = len(S.sent_lines(session))
    appeared_at = S.send_message(session, step.message)
    block = E.skip_pass(step.message)
    S.wait_until(lambda: session.stdout.text()[cursor:].count(block) >= 2, 30,
                 f"two skipped passes of {step.message!r}")
    text = session.stdout.text()
    segment, _ = strip_passes(text[cursor:], leftover_pass)
    rest, passes = strip_passes(segment, block)
    results.check(passes >= 2 and block.startswith(rest), f"{step.message!r} copied and skipped on every pass",
                  f"  pass     {show(block)}\n  printed  {show(segment)}")
    # Each pass ends with a click into the input box, which clears the
    # message's selection; nothing may be typed or sent.
    typed = [e for e in S.read_events(session) if e.at >= appeared_at and e.kind in ("typing", "send")]
    results.check(len(S.sent_lines(session)) == before and not typed, f"nothing typed for {step.message!r}",
                  f"  events {typed}")
    return len(text) - len(rest), block


def run(args, desktop=S, desktop_name="under Wine", long_value=None, extra_steps=()):
    """Plays the conversation, and then `extra_steps`, on `desktop`: this
    harness's session module (the Windows edition under Wine) or another with
    its new_session, open_desktop, screenshot and stop_session, and perhaps
    play_command and play_plain of its own for its steps."""
    results = Results()
    build_dir = Path(args.build_dir).resolve()
    out_dir = Path(args.out_dir).resolve()
    first_message = "你好，我是一条普通消息 👋"
    with H.case(results, "conversation ran to its end", desktop) as played:
        # Under Wine the chat window calls the focus-taking decoy from its input box.
        extra = {"chat_flags": ("--call-decoy",)} if hasattr(desktop, "start_decoy") else {}
        session = played.opened(desktop.new_session(build_dir, out_dir, echo=args.live, **extra))
        url = S.docs_url(build_dir)
        steps = short_conversation(url) if args.short else full_conversation(url, long_value) + list(extra_steps)
        # Not in the short run: ./run-demo plays it, and the guide's screenshots come from there.
        if hasattr(desktop, "start_decoy") and not args.short:
            steps += decoy_cases.decoy_steps(Step)
        desktop.open_desktop(session)
        cursor = S.calibrate(session, first_message, INTERVAL_MS)
        results.check("您的DPI：1.00(100%)\n\n" in session.stdout.text(),
                      f"display scale reported as 1.00 {desktop_name}")
        desktop.screenshot(session, "calibrated")

        expected_errors = []  # (start, end) of what the contended steps printed on standard error
        # The calibration message is the newest bubble: skipped on every pass.
        leftover = E.skip_pass(first_message)
        S.wait_until(lambda: session.stdout.text()[cursor:].count(leftover) >= 2, 30,
                     "the calibration message to be skipped")
        for step in steps:
            if step.replies is not None:
                play = getattr(desktop, "play_command", play_command)
            else:
                play = getattr(desktop, "play_plain", play_plain)
            # A desktop without a program to hold its clipboard plays the step as a plain command.
            if step.hold_ms and hasattr(desktop, "hold_clipboard"):
                play = play_contended
            errors_before = len(session.stderr.text())
            if step.decoy:
                expected_errors.append(decoy_cases.play_decoy(session, results, step, check_replies))
                # Its passes were judged by their effects: the console is read on from here.
                cursor, leftover = len(session.stdout.text()), E.nothing_copied_pass()
                continue
            cursor, leftover = play(session, results, step, cursor, leftover)
            if play is play_contended:
                # Checked by the step itself.
                expected_errors.append((errors_before, len(session.stderr.text())))
            if step.message == "/passphraseList":
                desktop.screenshot(session, "list")
        errors, end = "", 0
        for start, stop in expected_errors:
            errors, end = errors + session.stderr.text()[end:start], stop
        errors += session.stderr.text()[end:]
        # A copy gesture that came while the window was still showing a reply
        # copied nothing: warned, not read. And what a desktop's own trouble
        # may print (see its tolerated_errors).
        copies_failed = errors.count(E.COPY_FAILED)
        errors = errors.replace(E.COPY_FAILED, "")
        for tolerated in getattr(desktop, "tolerated_errors", ()):
            errors = errors.replace(tolerated, "")
        results.check(errors == "", f"nothing else on standard error ({copies_failed} copies that copied nothing)",
                      f"  stderr {show(errors)}")
        results.check(session.tessuvo.poll() is None, "the responder still runs")
        desktop.screenshot(session, "end")
    print(f"logs, transcript and screenshots: {out_dir}")
    return results


def main():
    parser = H.wine_options(__doc__, "conversation")
    parser.add_argument("--short", action="store_true")
    return H.summary(run(parser.parse_args()))


if __name__ == "__main__":
    sys.exit(main())
