#!/usr/bin/env python3
"""Two responders on one desktop under Wine: two demo chat windows side by
side on one Xvfb display, each answered by its own tessuvo.exe calibrated on
it, as an operator who looks after two group chats would run them.

The second instance must say at start-up that it shares the desktop (the
first must not). Then, round after round, a command reaches both chats within
the same 100 ms, at once or one 30-70 ms after the other (either first). The
commands' replies differ per chat: each chat stores entries of its own, one
of chat A's being itself a command, and asks for its own and the other's.
Checked: each chat gets exactly its own replies, once each, in order; no
instance ever reads ("收到消息：") a message or reply of the other chat; the
placeholder is never sent; nothing unexpected on standard error; and chat B's
library never gets what chat A stored.

    two_instances_test.py [--build-dir build/windows] [--out-dir build/conversation-two]
                          [--figures] [--live]

Prints each chat's reply latency with both instances busy; --figures first
plays each chat's commands alone, with the same pacing, for the figures of
one instance at a time. The figures are printed, never judged. Ends with
"N passed, N failed"; the exit status is non-zero when a check failed.
"""

import random
import re
import statistics
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

import expected as E
import harness_frame as H
import session as S
from harness_frame import Results, show

INTERVAL_MS = 100
CHAT_WIDTH = 800  # the demo chat window's; the second sits right of the first
SHARED_DESKTOP = "[INFO]本机上的其他Tessuvo实例将与本实例轮流操作桌面\n\n"
TURN_WARNING = "[WARNING]另一个实例长时间占用桌面 本轮跳过\n\n"
FIRST_PROMPT = "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n"
# A's stored reply that is itself a command: B must never run it.
FOREIGN_COMMAND = "/setPassphrase fromA&1"
VALUE_A = "A群的回复 🍎"
VALUE_B1 = "B群的回复 🍌"
VALUE_B2 = "B群的第二条回复"

# (message, replies) per chat and round. The same command may get another
# reply in the other chat, and every round's two messages differ, so that a
# read of the other chat's message shows in the replies and in the log.
SET_ROUNDS = [
    (("/setPassphrase 甲&" + VALUE_A, [E.SET_OK]), ("/setPassphrase 乙&" + VALUE_B1, [E.SET_OK])),
    (("/setPassphrase evil&" + FOREIGN_COMMAND, [E.SET_OK]), ("/setPassphrase 丁&" + VALUE_B2, [E.SET_OK])),
]
ASK_A = [("/甲", [VALUE_A]), ("/evil", [FOREIGN_COMMAND]), ("/乙", [E.UNKNOWN]), ("/hello bot", ["我在"])]
ASK_B = [("/乙", [VALUE_B1]), ("/丁", [VALUE_B2]), ("/甲", [E.UNKNOWN]), ("/evil", [E.UNKNOWN])]
ASK_ROUNDS = 20
LIBRARY_A = dict(E.SEED, **{"甲": VALUE_A, "evil": FOREIGN_COMMAND})
LIBRARY_B = dict(E.SEED, **{"乙": VALUE_B1, "丁": VALUE_B2})
LIST_ROUND = (("/passphraseList", [E.PLEASE_WAIT, E.list_reply(LIBRARY_A)]),
              ("/passphraseList", [E.PLEASE_WAIT, E.list_reply(LIBRARY_B)]))


def rounds():
    """The rounds in order: (A's step, B's step, offset in ms; negative: B first)."""
    played = SET_ROUNDS + [(ASK_A[i % 4], ASK_B[i % 4]) for i in range(ASK_ROUNDS)] + [LIST_ROUND]
    # Every other round at once; the others alternate who comes first, 30-70 ms before the other.
    offsets = [0 if i % 2 == 0 else (30 + 10 * (i // 2 % 5)) * (1 if i // 2 % 2 == 0 else -1)
               for i in range(len(played))]
    return [(a, b, offset) for (a, b), offset in zip(played, offsets)]


@dataclass
class Chat:
    name: str
    session: S.Session
    sent_to: list = field(default_factory=list)    # every message it was sent
    expected: list = field(default_factory=list)   # every reply it should have sent, in order
    latencies: dict = field(default_factory=dict)  # "one"/"two" instances: ms from message shown to reply sent
    answered_first: int = 0  # rounds in which its reply went out before the other chat's


def quiet_wait(condition, timeout):
    """Whether `condition` came true within `timeout` s: a missing reply is a failed check, not the end of the run."""
    try:
        S.wait_until(condition, timeout, "")
        return True
    except S.HarnessError:
        return False


def play_round(chats, steps, offset_ms, mode, results, label):
    """Sends each chat its message (the second `offset_ms` after the first),
    waits for the replies and checks them; records each reply's latency
    under `mode`. `steps` holds one (message, replies) per chat, or None."""
    order = list(zip(chats, steps))
    if offset_ms < 0:
        order.reverse()
    order = [(chat, step) for chat, step in order if step is not None]
    before = {chat.name: (len(S.sent_lines(chat.session)), len(S.read_events(chat.session))) for chat, _ in order}
    # Each round follows the last reply by the same settle time, which would
    # lock the instances' polling to the messages: the same one would always
    # see its message first and take the turn. A different pause per round
    # (the same in every run) shifts that.
    time.sleep(random.Random(label).uniform(0, 2 * INTERVAL_MS / 1000))
    posted = []
    for index, (chat, (message, _)) in enumerate(order):
        if index:
            time.sleep(abs(offset_ms) / 1000)
        posted.append(S.post_message(chat.session, message))
    shown = {}
    for (chat, (message, replies)), seen in zip(order, posted):
        shown[chat.name] = S.wait_appeared(chat.session, seen, message)
        chat.sent_to.append(message)
        chat.expected += replies
    for chat, (_, replies) in order:
        quiet_wait(lambda: len(S.sent_lines(chat.session)) >= before[chat.name][0] + len(replies), 20)
    # A few more passes: a second answer or a stray line would show now.
    time.sleep(4 * INTERVAL_MS / 1000 + 0.5)
    wrong, first_sends = [], {}
    for chat, (message, replies) in order:
        sent = S.sent_lines(chat.session)[before[chat.name][0]:]
        if sent != replies:
            wrong.append(f"  chat {chat.name} got {message!r}: expected {show(replies)}\n    sent {show(sent)}")
        sends = [e for e in S.read_events(chat.session)[before[chat.name][1]:] if e.kind == "send"]
        if sent == replies and len(replies) == 1 and sends:
            chat.latencies.setdefault(mode, []).append(sends[0].at - shown[chat.name])
        if sends:
            first_sends[chat.name] = (sends[0].at, chat)
    if len(first_sends) == 2:
        min(first_sends.values(), key=lambda pair: pair[0])[1].answered_first += 1
    spread = f", shown {abs(shown['A'] - shown['B']):.0f} ms apart" if len(shown) == 2 else ""
    results.check(not wrong, f"{label}{spread}", "\n".join(wrong))


def describe(offset_ms):
    if offset_ms == 0:
        return "at once"
    return f"{'B' if offset_ms < 0 else 'A'} first by {abs(offset_ms)} ms"


def calibrate(chat, results):
    """Calibrates the chat's instance, then has it answer one command, so that
    its chat's newest bubble is its own and it stays off the desktop while
    the other instance is calibrated."""
    S.calibrate(chat.session, f"{chat.name}群：你好 👋", INTERVAL_MS)
    chat.sent_to.append(f"{chat.name}群：你好 👋")
    play_round([chat], [("/hello bot", ["我在"])], 0, "settle", results, f"chat {chat.name} calibrated and answers")


def check_reads(chat, other, results):
    """Every message the instance read is one that was sent to its own chat."""
    reads = re.findall(r"\[INFO\]收到消息：(.*)\n", chat.session.stdout.text())
    other_texts = set(other.sent_to) | set(S.sent_lines(other.session))
    foreign = [read for read in reads if read not in chat.sent_to]
    results.check(not foreign, f"instance {chat.name} read only its own chat's messages ({len(reads)} reads)",
                  "\n".join(f"  read {show(read)}{' (of chat ' + other.name + ')' if read in other_texts else ''}"
                            for read in foreign))


def check_errors(chat, results):
    errors = chat.session.stderr.text()
    copies_failed = errors.count(E.COPY_FAILED)
    rest = errors.replace(E.COPY_FAILED, "")
    # The turn's warning among them: a normal run never waits 10 s for it.
    results.check(rest == "", f"instance {chat.name}: nothing else on standard error "
                  f"({copies_failed} copies that copied nothing)",
                  f"  turn warnings {rest.count(TURN_WARNING)}\n  stderr {show(rest)}")


def latency(values):
    if not values:
        return "no replies measured"
    return f"median {statistics.median(values):6.0f}  max {max(values):6.0f} ms  ({len(values)} replies)"


def report_latency(chats):
    print("\nreply latency, message shown to reply sent (figures only; "
          + ", ".join(f"chat {chat.name} answered first in {chat.answered_first} rounds" for chat in chats) + "):",
          flush=True)
    for chat in chats:
        for mode, title in (("one", "one instance at a time"), ("two", "both instances busy")):
            if mode in chat.latencies:
                print(f"  chat {chat.name}, {title:23} {latency(chat.latencies[mode])}", flush=True)


def run(args):
    results = Results()
    build_dir = Path(args.build_dir).resolve()
    out_dir = Path(args.out_dir).resolve()
    # The host's stop, the last, ends the desktop; a failure's screenshot is of its screen.
    with H.case(results, "the two conversations ran to their end") as played:
        host = played.opened(S.new_session(build_dir, out_dir / "a", echo=args.live,
                                           chat_flags=("--title", "A群 · Tessuvo demo chat")))
        host.screen, host.shot_area = f"{2 * CHAT_WIDTH}x1024", f"{2 * CHAT_WIDTH}x600+0+0"
        S.open_desktop(host)
        S.wait_for_text(host.stdout, FIRST_PROMPT, timeout=120)
        guest = played.opened(S.join_desktop(host, out_dir / "b", chat_flags=("--left", str(CHAT_WIDTH),
                                                                               "--title", "B群 · Tessuvo demo chat")))
        prompt = S.wait_for_text(guest.stdout, FIRST_PROMPT, timeout=120)
        results.check(SHARED_DESKTOP in guest.stdout.text()[:prompt],
                      "the second instance says at start-up that it takes turns with another",
                      f"  printed {show(guest.stdout.text()[:prompt])}")
        a, b = Chat("A", host), Chat("B", guest)

        calibrate(a, results)
        if args.figures:
            for step, _, offset in rounds()[:-1]:
                play_round([a, b], [step, None], offset, "one", results, f"alone in chat A: {step[0][:30]!r}")
        calibrate(b, results)
        if args.figures:
            for _, step, offset in rounds()[:-1]:
                play_round([a, b], [None, step], offset, "one", results, f"alone in chat B: {step[0][:30]!r}")
        S.screenshot(host, "calibrated")

        for number, (step_a, step_b, offset) in enumerate(rounds(), 1):
            play_round([a, b], [step_a, step_b], offset, "two", results,
                       f"round {number:2}, {describe(offset)}: A {step_a[0][:24]!r}, B {step_b[0][:24]!r}")
        S.screenshot(host, "end")

        for chat, other in ((a, b), (b, a)):
            sent = S.sent_lines(chat.session)
            results.check(sent == chat.expected, f"chat {chat.name} got exactly its own replies, once each, in order",
                          f"  expected {show(chat.expected, 3000)}\n  sent     {show(sent, 3000)}")
            check_reads(chat, other, results)
            placeholders = [line for line in sent if E.PLACEHOLDER in line]
            results.check(not placeholders, f"no placeholder sent to chat {chat.name}", f"  sent {show(placeholders)}")
            check_errors(chat, results)
            results.check(chat.session.tessuvo.poll() is None, f"instance {chat.name} still runs")
        results.check(SHARED_DESKTOP not in a.session.stdout.text(), "the first instance never says it takes turns")
        # Chat B's list (its last reply) would name the entry, and nothing else of B's may.
        leaked = [line for line in S.sent_lines(b.session) if "fromA" in line]
        results.check(not leaked, "chat B's library never got chat A's stored command", f"  B sent {show(leaked)}")
        report_latency([a, b])
    print(f"logs, transcripts and screenshots: {out_dir}")
    return results


def main():
    parser = H.wine_options(__doc__, "conversation-two")
    parser.add_argument("--figures", action="store_true")
    args = parser.parse_args()
    S.build_default(args.build_dir)
    return H.summary(run(args))


if __name__ == "__main__":
    sys.exit(main())
