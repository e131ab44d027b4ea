#!/usr/bin/env python3
"""End-to-end conversation of the Linux edition: build/linux/tessuvo answers
the chat page in Chromium on a private Xvfb display, calibrated as an operator
would. The cases and the checks are the Windows edition's conversation test;
the 500-character reply is the typing test text (Chinese, ASCII, accented
Latin capitals, 38 emoji outside the BMP), which must arrive exactly.

    linux_conversation_test.py [--binary build/linux/tessuvo] [--out-dir DIR]
                               [--xwayland] [--modes LIST] [--stalls] [--short] [--live]

--xwayland runs the chat page under Xwayland in Weston, nested in Xvfb (a
Wayland desktop); --stalls stops the whole browser (SIGSTOP, SIGCONT) for
about 1.3 s as each reply begins and for 0.3-1.5 s at random in between, and
then judges the replies only (exact, once, never the placeholder) and
standard error (where a clipboard read from the stopped browser may fail); --modes makes the page as hard as real clients (a comma
list of slow-copy, hover, plain, drop-paste, slow-paste; see page.html); --short plays a few messages
only; --live copies the responder's console to ours as it arrives. After the
common conversation come a message that wraps over four lines and, in the
plain view, a stored reply that is itself a command. Ends with "N passed,
N failed"; the exit status is non-zero when a check failed.
"""

import os
import sys
import threading
from pathlib import Path
from types import SimpleNamespace

import client_stalls
import linux_session as L

import conversation_test  # noqa: E402 - found through linux_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402
import session as S  # noqa: E402

PAGE_MODES = ("slow-copy", "hover", "plain", "drop-paste", "slow-paste")
# Five lines in a bubble, the last one after a line break: a browser's own
# triple click selects only the paragraph under the pointer, the last one at
# the probe point, where the page selects the whole bubble. Read in part, the
# message is no command, or the stored value comes back short.
WRAPPED_VALUE = ("长消息测试：这一条消息在气泡里折成四行以上，三击必须选中全部文字，"
                 "Ctrl+C must copy every single line of it, not the last. "
                 "中文与 English words 交替出现，检查换行处没有丢字；\n"
                 "The responder reads it whole, or the reply shows what was lost on the way. 到此结束。")
EVALUATED = "[INFO]指令内容："
OWN_REPLY_SKIPPED = "[INFO]消息与上一条回复相同 跳过\n\n"


# Chromium counts a press within 500 ms of the last one as the next click of
# a double or triple click. At the Windows test's 100 ms interval one pass's
# first click comes 480 ms after the last pass's third: it completes that
# triple click, and the copy finds nothing selected. A longer interval keeps
# every pass's three clicks a triple click of their own.
INTERVAL_MS = 300


def extra_steps(page_modes):
    step = conversation_test.Step
    wrapped = "/setPassphrase 长消息&" + WRAPPED_VALUE
    steps = [step(wrapped, [E.SET_OK], f"a {len(wrapped)}-character message over five lines, one break"),
             step("/长消息", [WRAPPED_VALUE], "the long message was read whole")]
    if "plain" in page_modes:
        steps += [step("/setPassphrase 回声&/回声", [E.SET_OK], "a stored reply that is a command"),
                  step("/回声", ["/回声"], "its reply at the probe point is not answered"),
                  step("/hello bot", ["我在"], "the next message after a skipped own reply")]
    return steps


def play_command_in_plain_view(session, results, step, cursor, leftover_pass):
    """The reply becomes the newest bubble at the probe point, and the passes
    after it read it: the command is evaluated on one pass only, and the own
    reply is skipped with one log line."""
    before = len(S.sent_lines(session))
    S.send_message(session, step.message)
    conversation_test.check_replies(session, results, step, before)
    segment = session.stdout.text()[cursor:]
    # The cursor may have been taken between a pass's first line and the rest.
    block = E.command_pass(step.message, interim_line=len(step.replies) > 1)[len(S.MOVE):]
    evaluated, skipped = segment.count(EVALUATED), segment.count(OWN_REPLY_SKIPPED)
    results.check(block in segment and evaluated == 1 and skipped == 1,
                  f"console for {step.message[:40]!r}: evaluated once, own reply skipped once",
                  f"  evaluated {evaluated} time(s), own reply skipped {skipped} time(s)\n"
                  f"  expected  {conversation_test.show(block)}\n  printed   {conversation_test.show(segment)}")
    return len(segment) + cursor, ""


def play_plain_in_plain_view(session, results, step, cursor, leftover_pass):
    """A plain message after a reply: it is skipped on every pass, and the
    reply before it is not evaluated either."""
    before = len(S.sent_lines(session))
    S.send_message(session, step.message)
    block = E.skip_pass(step.message)
    S.wait_until(lambda: session.stdout.text()[cursor:].count(block) >= 2, 30,
                 f"two skipped passes of {step.message!r}")
    segment = session.stdout.text()[cursor:]
    results.check(EVALUATED not in segment and len(S.sent_lines(session)) == before,
                  f"{step.message!r} skipped, nothing evaluated or sent",
                  f"  printed {conversation_test.show(segment)}")
    return len(segment) + cursor, ""


REPLY_BEGINS = "[INFO]根据指令库自动回复\n"
MAIN_ENTERED = "[INFO]进入主函数"


def play_command_stalled(session, results, step, cursor, leftover_pass):
    """With the browser stopped now and then the console holds extra passes:
    judged are the replies, exact and once, and that none holds the placeholder."""
    before = len(S.sent_lines(session))
    S.send_message(session, step.message)
    conversation_test.check_replies(session, results, step, before)
    sent = S.sent_lines(session)[before:]
    results.check(not any(E.PLACEHOLDER in line for line in sent) or any(E.PLACEHOLDER in r for r in step.replies),
                  f"no placeholder in the reply to {step.message[:40]!r}", f"  sent {conversation_test.show(sent)}")
    return len(session.stdout.text()), ""


def play_plain_stalled(session, results, step, cursor, leftover_pass):
    before = len(S.sent_lines(session))
    S.send_message(session, step.message)
    S.wait_until(lambda: session.stdout.text()[cursor:].count(E.skip_pass(step.message)) >= 2, 30,
                 f"two skipped passes of {step.message!r}")
    results.check(len(S.sent_lines(session)) == before, f"{step.message!r} skipped, nothing sent")
    return len(session.stdout.text()), ""


def desktop_for(binary, mode, page_modes=(), stalls=False):
    """The conversation test's view of a Linux desktop session."""
    desktop = SimpleNamespace(
        new_session=lambda build_dir, out_dir, echo=False: L.new_session(binary, out_dir, echo=echo, mode=mode,
                                                                         page_modes=page_modes),
        open_desktop=L.open_desktop, screenshot=L.screenshot, stop_session=L.stop_session)
    if "plain" in page_modes:
        desktop.play_command, desktop.play_plain = play_command_in_plain_view, play_plain_in_plain_view
    if stalls:
        def open_desktop(session):
            L.open_desktop(session)
            session.stalls = client_stalls.ClientStalls(
                os.getpgid(session.chromium.pid), lambda: session.stdout.text().count(REPLY_BEGINS))

            # Armed once the responder runs its cycle: the calibration is an operator's.
            def arm():
                S.wait_until(lambda: session.stdout is not None and MAIN_ENTERED in session.stdout.text(), 120,
                             "the polling cycle")
                session.stalls.armed.set()
            threading.Thread(target=arm, daemon=True).start()

        def stop_session(session):
            if getattr(session, "stalls", None) is not None:
                session.stalls.end()
                print(f"browser stops: {session.stalls.summary()}", flush=True)
            L.stop_session(session)
        desktop.open_desktop, desktop.stop_session = open_desktop, stop_session
        desktop.play_command, desktop.play_plain = play_command_stalled, play_plain_stalled
        # A copy read that meets the browser stopped (it owns the clipboard
        # after Ctrl+C) fails as any read from a silent owner does; the pass
        # ends and a later one answers. No paste or typing warning may show.
        desktop.tolerated_errors = ("[ERROR]无法打开剪贴板\n\n", "[ERROR]读取剪贴板超时\n\n")
    return desktop


def main():
    # The default folder depends on the options: see below.
    parser = H.linux_options(__doc__, None)
    parser.add_argument("--xwayland", action="store_true")
    parser.add_argument("--modes", default="")
    parser.add_argument("--stalls", action="store_true")
    parser.add_argument("--short", action="store_true")
    args = parser.parse_args()
    mode = "xwayland" if args.xwayland else "x11"
    page_modes = tuple(m for m in args.modes.split(",") if m)
    unknown = [m for m in page_modes if m not in PAGE_MODES]
    if unknown:
        parser.error(f"unknown page mode(s) {', '.join(unknown)}; known: {', '.join(PAGE_MODES)}")
    binary = Path(args.binary).resolve()
    # The help reply's address comes from the binary's build tree.
    args.build_dir = str(binary.parent)
    if args.out_dir is None:
        folder = "linux-conversation-xwayland" if args.xwayland else "linux-conversation"
        args.out_dir = str(L.ROOT / "build" / "-".join([folder, *page_modes, *(["stalls"] if args.stalls else [])]))
    name = ("under Xwayland in Weston" if args.xwayland else "on X11") + "".join(f", {m}" for m in page_modes)
    name += ", browser stopped now and then" if args.stalls else ""
    conversation_test.INTERVAL_MS = INTERVAL_MS
    results = conversation_test.run(args, desktop_for(binary, mode, page_modes, args.stalls), name,
                                    long_value=E.typing_test_text(), extra_steps=extra_steps(page_modes))
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
