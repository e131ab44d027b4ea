#!/usr/bin/env python3
"""Two responders on one X11 desktop: two chat pages in Chromium side by side
on one Xvfb display, each with a chat server of its own, and two
build/linux/tessuvo, each calibrated on its own page. The second one started
must say that it takes turns with the first; the first says nothing of it.

Commands then arrive in both chats within the same 100 ms, round after round:
half at once, half with one chat 30-70 ms after the other (either first).
Each chat stores entries of its own first, the same key with a different
reply in each; chat A stores a reply that is itself a command, and asks for
it now and then, so that A's chat shows "/setPassphrase fromA&1" as a reply.
Chat B must never run it. Judged: each chat gets exactly its own replies,
once each and in order; neither responder's log shows a message or reply of
the other chat; no placeholder is sent; nothing shows on standard error; B's
command list at the end has no fromA.

The reply latency of each chat (from the message showing on its page to the
reply's Enter showing there) is printed; with --figures each chat then plays
its own column of the same rounds, at the same pacing, with its responder
alone on the desktop, and the two are printed side by side.

    two_instances_test.py [--binary build/linux/tessuvo] [--out-dir build/linux-two-instances]
                          [--figures] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import random
import statistics
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

import chat_server
import decoy_cases
import linux_conversation_test
import linux_session as L

import conversation_test  # noqa: E402 - found through linux_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402

S = L.S
INTERVAL_MS = linux_conversation_test.INTERVAL_MS
# A few more passes after the replies: a second answer or a stray line shows by then.
SETTLE_SECONDS = 4 * INTERVAL_MS / 1000 + 0.5
REPLY_TIMEOUT = 20
# Side by side on one screen, a gap between them.
SCREEN = (1640, 1024)
POSITIONS = {"A": (0, 0), "B": (840, 0)}
FIRST_MESSAGES = {"A": "甲群：大家好，我是群里的普通消息", "B": "乙群：今天的第一条普通消息"}
OFFSET_MS = (30, 70)

TURNS_NOTICE = "[INFO]本机上的其他Tessuvo实例将与本实例轮流操作桌面\n\n"
FIRST_QUESTION = "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n"
RECEIVED = "[INFO]收到消息："
EVIL_REPLY = "/setPassphrase fromA&1"

# Each chat's own entries: the same key with a reply of its own, and in A a
# reply that is itself a command.
LIBRARIES = {
    "A": {"暗号": "甲群的暗号是红色", "甲群天气": "甲群：晴天 ☀️ 出门记得带伞", "evil": EVIL_REPLY},
    "B": {"暗号": "乙群的暗号是蓝色 🔵", "乙群天气": "乙群：小雨 🌧 记得收衣服", "乙群通知": "乙群周五下午三点开会"},
}
LOOKUPS = {"A": ["/暗号", "/evil", "/甲群天气", "/hello bot", "/evil"],
           "B": ["/暗号", "/乙群天气", "/乙群通知", "/hello bot"]}
LOOKUP_ROUNDS = 20


@dataclass
class Chat:
    name: str
    session: L.LinuxSession
    messages: list = field(default_factory=list)  # every message its page showed
    expected: list = field(default_factory=list)  # every reply it must send, in order
    latencies: list = field(default_factory=list)  # ms, of the rounds with a one-line reply


def rounds():
    """(pause ms, lead, offset ms, {chat: (message, replies)}) per round: the
    sets, the lookups, then the command lists. The pause before a round falls
    anywhere in a polling interval: paced by the replies alone, every round
    would meet the passes at the same phase, and the latency would show that
    phase more than the turns."""
    table = []
    for key_a, key_b in zip(LIBRARIES["A"], LIBRARIES["B"]):
        table.append({name: (f"/setPassphrase {key}&{LIBRARIES[name][key]}", [E.SET_OK])
                      for name, key in (("A", key_a), ("B", key_b))})
    for i in range(LOOKUP_ROUNDS):
        commands = {name: LOOKUPS[name][i % len(LOOKUPS[name])] for name in LOOKUPS}
        table.append({name: (command, [dict(E.SEED, **LIBRARIES[name])[command[1:]]])
                      for name, command in commands.items()})
    table.append({name: ("/passphraseList", [E.PLEASE_WAIT, E.list_reply(dict(E.SEED, **LIBRARIES[name]))])
                  for name in LIBRARIES})
    # Half at once, half with an offset, either chat first; a fixed sequence.
    rng = random.Random(24)
    shapes = []
    for i, commands in enumerate(table):
        lead = (None, "A", None, "B")[i % 4]
        shapes.append((rng.randint(0, INTERVAL_MS), lead, rng.randint(*OFFSET_MS) if lead else 0, commands))
    return shapes


def open_chats(binary, out_dir, names, echo):
    """The pages on one display and a calibrated responder on each; the
    sessions are returned as they start, so that the caller can end them."""
    chats = []
    for name in names:
        session = L.new_session(binary, out_dir / f"chat-{name}", echo=echo, name=name,
                                position=POSITIONS[name], screen=SCREEN)
        chats.append(Chat(name, session))
        if len(chats) == 1:
            # Click-to-focus, as on an operator's desktop: with no window
            # manager the first Chromium window keeps the keyboard focus.
            L.open_page(session, before_client=decoy_cases.start_window_manager)
        else:
            L.open_page(session, display_of=chats[0].session)
    # The second starts once the first runs: it is the one to tell the operator.
    for chat in chats:
        L.start_responder(chat.session)
        S.wait_for_text(chat.session.stdout, FIRST_QUESTION, 0, timeout=120)
    # One pointer: each calibration in turn, then both start their cycle.
    ready = []
    for chat in chats:
        ready.append(S.calibrate_until_interval(chat.session, FIRST_MESSAGES[chat.name]))
        chat.messages.append(FIRST_MESSAGES[chat.name])
    for chat, at in zip(chats, ready):
        S.start_cycle(chat.session, at, INTERVAL_MS)
    return chats


def appeared(chat, events_before, text):
    found = [e for e in S.read_events(chat.session)[events_before:] if e.kind == "appear" and e.detail == text]
    return found[0].at if found else None


def play_round(chats, results, number, pause_ms, lead, offset_ms, commands):
    """Posts each chat's command (the lead's `offset_ms` before the other's),
    waits for the replies and a few passes more, and checks each chat's lines."""
    order = sorted(chats, key=lambda c: c.name != lead)
    marks = {c.name: (len(S.sent_lines(c.session)), len(S.read_events(c.session))) for c in chats}
    time.sleep(pause_ms / 1000)
    for i, chat in enumerate(order):
        if i:
            time.sleep(offset_ms / 1000)
        chat_server.post_incoming(chat.session.chat.room, commands[chat.name][0])
    for chat in chats:
        message, replies = commands[chat.name]
        chat.messages.append(message)
        chat.expected.extend(replies)

    def all_answered():
        return all(len(S.sent_lines(c.session)) >= marks[c.name][0] + len(commands[c.name][1]) for c in chats)
    try:
        S.wait_until(all_answered, REPLY_TIMEOUT, "the replies")
    except S.HarnessError:
        pass  # judged below, with what was sent
    time.sleep(SETTLE_SECONDS)

    shown, wrong = {}, []
    for chat in chats:
        message, replies = commands[chat.name]
        sent = S.sent_lines(chat.session)[marks[chat.name][0]:]
        shown[chat.name] = appeared(chat, marks[chat.name][1], message)
        if sent != replies:
            wrong.append(f"  chat {chat.name} got {message!r}\n    expected {conversation_test.show(replies)}\n"
                         f"    sent     {conversation_test.show(sent)}")
        sends = [e for e in S.read_events(chat.session)[marks[chat.name][1]:] if e.kind == "send"]
        if len(replies) == 1 and sent == replies and sends and shown[chat.name] is not None:
            chat.latencies.append(sends[0].at - shown[chat.name])
    how = "at once" if lead is None else f"{lead} first by {offset_ms} ms"
    if len(chats) > 1 and None not in shown.values():
        how += f", shown {abs(shown['A'] - shown['B']):.0f} ms apart"
    commands_shown = ", ".join(f"{c.name} {commands[c.name][0][:24]!r}" for c in chats)
    results.check(not wrong, f"round {number:2d} ({how}): {commands_shown}, each answered once, exactly",
                  "\n".join(wrong))


def received_texts(console):
    """What the responder logged as read, each as copied (a trailing line break taken off)."""
    texts = []
    for chunk in console.split(RECEIVED)[1:]:
        end = chunk.find("\n[INFO]")
        texts.append((chunk if end < 0 else chunk[:end]).rstrip("\n"))
    return texts


def check_whole_run(chats, results):
    for i, chat in enumerate(chats):
        console = chat.session.stdout.text()
        told = console.find(TURNS_NOTICE)
        if i == 0:
            results.check(told < 0, f"responder {chat.name}, started first, says nothing of taking turns",
                          f"  printed {conversation_test.show(console[:600])}")
        else:
            results.check(0 <= told < console.find(FIRST_QUESTION),
                          f"responder {chat.name}, started second, says it takes turns before its first question",
                          f"  printed {conversation_test.show(console[:600])}")

    texts = {c.name: set(c.messages) | set(c.expected) | set(S.sent_lines(c.session)) for c in chats}
    for chat in chats:
        sent = S.sent_lines(chat.session)
        results.check(sent == chat.expected, f"chat {chat.name}: exactly its own {len(chat.expected)} replies, "
                      "each once, in order",
                      f"  expected {conversation_test.show(chat.expected)}\n  sent     {conversation_test.show(sent)}")
        results.check(not any(E.PLACEHOLDER in line for line in sent), f"chat {chat.name}: no placeholder sent",
                      f"  sent {conversation_test.show(sent)}")
        others = set().union(*(texts[c.name] for c in chats if c is not chat)) - texts[chat.name]
        read = received_texts(chat.session.stdout.text())
        foreign = [t for t in read if t in others]
        unknown = [t for t in read if t not in others and t not in chat.messages]
        results.check(read and not foreign and not unknown,
                      f"responder {chat.name} read only its own chat's messages ({len(read)} reads)",
                      f"  of the other chat: {conversation_test.show(foreign)}\n"
                      f"  of no chat:        {conversation_test.show(unknown)}")
        errors = chat.session.stderr.text()
        results.check(errors == "", f"responder {chat.name}: nothing on standard error",
                      f"  stderr {conversation_test.show(errors)}")
    for chat in chats:
        if chat.name == "B":
            sets = sum(1 for m in chat.messages if m.startswith("/setPassphrase "))
            sent = S.sent_lines(chat.session)
            results.check(sent.count(E.SET_OK) == sets and not any("fromA" in line for line in sent),
                          f"chat B ran none of chat A's reply {EVIL_REPLY!r}: {sets} set replies, its own, "
                          "and no fromA in its list",
                          f"  sent {conversation_test.show(sent)}")


def play(binary, out_dir, names, echo, results):
    """Opens the chats, plays the rounds (each chat its own column) and ends
    every process; returns the chats with their latencies."""
    chats = []
    try:
        chats = open_chats(binary, out_dir, names, echo)
        # The first passes read the calibration messages (or, when the two
        # cross each other's gestures, fail to: the rounds judge that).
        try:
            S.wait_until(lambda: all(RECEIVED in c.session.stdout.text() for c in chats), 30, "the first passes")
        except S.HarnessError:
            pass
        for number, shape in enumerate(rounds(), 1):
            play_round(chats, results, number, *shape)
        check_whole_run(chats, results)
        for chat in chats:
            L.screenshot(chat.session, "end")
    except S.HarnessError as error:
        results.check(False, f"the run with {' and '.join(names)} went on to its end", f"  {error}")
    finally:
        for chat in reversed(chats):
            L.stop_session(chat.session)
    return chats


def latency(values):
    if not values:
        return "no replies measured"
    return f"median {statistics.median(values):6.0f} ms, max {max(values):6.0f} ms ({len(values)} replies)"


def main():
    parser = H.linux_options(__doc__, "linux-two-instances")
    parser.add_argument("--figures", action="store_true")
    args = parser.parse_args()
    binary, out_dir = Path(args.binary).resolve(), Path(args.out_dir).resolve()
    results = H.Results()
    print(f"two responders on one X11 desktop, interval {INTERVAL_MS} ms", flush=True)
    together = play(binary, out_dir, ["A", "B"], args.live, results)
    alone = []
    if args.figures:
        for name in ("A", "B"):
            print(f"chat {name} with its responder alone on the desktop", flush=True)
            alone += play(binary, out_dir / f"alone-{name}", [name], args.live, results)
    print(f"\nreply latency seen in each chat (message shown to the reply's Enter shown), interval {INTERVAL_MS} ms")
    for chat in together:
        single = [c for c in alone if c.name == chat.name]
        print(f"  chat {chat.name}, two responders: {latency(chat.latencies)}")
        if single:
            print(f"  chat {chat.name}, alone:          {latency(single[0].latencies)}")
    print(f"logs and screenshots: {out_dir}")
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
