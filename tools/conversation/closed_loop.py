"""The closed-loop cases that both editions play against their chat clients:
a busy group's streak of one command, a client that now and then loses what
the responder put into its input box, and a client on which Enter does not
send. Each reply must arrive exactly once, as first evaluated, and no message
may be missed. The session is either edition's (tools/conversation/session.py
or tools/linux-chat/linux_session.py): only its common helpers are used.
"""

import random
import time
from dataclasses import dataclass

import conversation_test as C
import expected as E
import harness_frame as H
import session as S

EVALUATED = "[INFO]指令内容："
READ = "[INFO]收到消息："
ENTER_DOES_NOT_SEND = "[WARNING]回车键未发送回复 请在聊天软件中设置按回车键发送消息\n\n"
INCOMPLETE_IN_BOX = "[WARNING]输入框中的回复不完整 未发送\n\n"
REPEATED = "[WARNING]回复未出现在聊天中 同一指令已连续回复3次 暂停回复直到出现新消息\n\n"
SIGN_IN = ("签到", "签到成功 ✅ 今日已签到")
STREAK = 8


@dataclass
class Exchange:
    message: str
    reply: str  # None: a message that is no command


def evaluated(session, cursor, message):
    """How often the responder evaluated `message` since stdout offset `cursor`."""
    return session.stdout.text()[cursor:].count(EVALUATED + message[1:] + "\n")


def play_exchanges(session, results, label, exchanges, gaps=(0.1, 0.6), seed=5, timeout=30):
    """Plays the exchanges one after another, each message posted a fraction
    of a second (a random gap in `gaps`) after the reply to the one before
    appeared; checks each reply and that each command was evaluated once.
    Returns the replies' latencies (ms from the message's appearance to the
    reply's send)."""
    chance = random.Random(seed)
    latencies = []
    for number, exchange in enumerate(exchanges, start=1):
        before = len(S.sent_lines(session))
        cursor = len(session.stdout.text())
        appeared = S.send_message(session, exchange.message)
        what = f"{label}: {number}. {exchange.message[:30]!r}"
        if exchange.reply is None:
            S.wait_until(lambda: READ + exchange.message in session.stdout.text()[cursor:], timeout,
                         f"{exchange.message!r} to be read")
        else:
            try:
                S.wait_until(lambda: len(S.sent_lines(session)) > before, timeout, f"the reply to {what}")
            except S.HarnessError:
                pass
        sent = S.sent_lines(session)[before:]
        wanted = [] if exchange.reply is None else [exchange.reply]
        if sent[:1] == wanted[:1] and wanted:
            latencies.append(sent_at(session, before) - appeared)
        time.sleep(chance.uniform(*gaps))
        sent = S.sent_lines(session)[before:]
        count = evaluated(session, cursor, exchange.message) if exchange.reply is not None else 0
        outcome = "answered once, as evaluated once" if wanted else "read, nothing sent"
        results.check(sent == wanted and count == len(wanted), f"{what} {outcome}",
                      f"  expected {C.show(wanted)}\n  sent     {C.show(sent)}\n  evaluated {count} time(s)")
    return latencies


def sent_at(session, index):
    """The chat client's time of its `index`th sent line (0-based), ms."""
    # The transcript's line may come before the event log's.
    sends = S.wait_until(lambda: [e for e in S.read_events(session) if e.kind == "send"][index:], 10,
                         "the send in the event log")
    return sends[0].at


def settle_and_check_total(session, results, label, exchanges, first_sent, seconds=3.0):
    """A few more passes; then exactly the replies of `exchanges`, in order,
    since sent line `first_sent`: nothing answered twice, nothing missed."""
    time.sleep(seconds)
    wanted = [e.reply for e in exchanges if e.reply is not None]
    sent = S.sent_lines(session)[first_sent:]
    results.check(sent == wanted, f"{label}: every reply once and in order, none missed, nothing else sent",
                  f"  expected {C.show(wanted)}\n  sent     {C.show(sent)}")


def sign_in_streak(count=STREAK):
    """A group stores the sign-in command, then its members sign in one after another."""
    key, reply = SIGN_IN
    return ([Exchange(f"/setPassphrase {key}&{reply}", E.SET_OK)]
            + [Exchange("/" + key, reply) for _ in range(count)])


def lost_input_exchanges():
    """Commands whose second evaluation would answer differently from the
    first: a reply lost in the input box and evaluated again shows."""
    return [
        Exchange("/setPassphrase 钥匙&门开了 🔑", E.SET_OK),
        Exchange("/钥匙", "门开了 🔑"),
        Exchange("/rmPassphrase 钥匙", E.REMOVED),
        Exchange("/钥匙", E.UNKNOWN),
        Exchange("/setPassphrase 钥匙&又一把", E.SET_OK),
        Exchange("谢谢 👍", None),
        Exchange("/rmPassphrase 钥匙", E.REMOVED),
        Exchange("/hello bot", "我在"),
        Exchange("/setPassphrase 长回复&" + E.mixed_text(120), E.SET_OK),
        Exchange("/长回复", E.mixed_text(120)),
        Exchange("/rmPassphrase 长回复", E.REMOVED),
    ]


def latency_line(label, latencies):
    if not latencies:
        return f"{label}: no latency measured"
    ordered = sorted(latencies)
    median = ordered[len(ordered) // 2]
    return (f"{label}: reply latency seen by the sender, ms: median {median:.0f}, "
            f"min {ordered[0]:.0f}, max {ordered[-1]:.0f} ({len(ordered)} replies)")


def play_enter_does_not_send(session, results, label, cursor, send_box_by_hand):
    """Enter breaks the line only: the first command is evaluated once, the
    warning comes once on its repeat read, nothing is sent; the next
    different command is answered into an emptied box. At the end
    send_box_by_hand() (the responder stopped) sends what the box holds: the
    last reply alone."""
    first, second = Exchange("/setPassphrase 甲&乙", E.SET_OK), Exchange("/hello bot", "我在")
    at = len(session.stdout.text())
    S.send_message(session, first.message)
    S.wait_until(lambda: ENTER_DOES_NOT_SEND in session.stderr.text(), 30, "the warning that Enter does not send")
    time.sleep(3.0)
    results.check(evaluated(session, at, first.message) == 1, f"{label}: {first.message!r} evaluated once",
                  f"  evaluated {evaluated(session, at, first.message)} time(s)")
    results.check(session.stderr.text() == ENTER_DOES_NOT_SEND, f"{label}: the Enter warning once, nothing else",
                  f"  stderr {C.show(session.stderr.text())}")
    at = len(session.stdout.text())
    S.send_message(session, second.message)
    S.wait_until(lambda: evaluated(session, at, second.message) >= 1, 30, f"{second.message!r} to be evaluated")
    time.sleep(3.0)
    results.check(evaluated(session, at, second.message) == 1,
                  f"{label}: the next different command {second.message!r} evaluated once",
                  f"  evaluated {evaluated(session, at, second.message)} time(s)")
    results.check(session.stderr.text() == ENTER_DOES_NOT_SEND, f"{label}: still the one warning, nothing else",
                  f"  stderr {C.show(session.stderr.text())}")
    results.check(S.sent_lines(session) == [], f"{label}: nothing left the input box",
                  f"  sent {S.sent_lines(session)}")
    out = session.stdout.text()[cursor:]
    results.check(REPEATED not in session.stderr.text() and "连续回复" not in out,
                  f"{label}: no three-in-a-row pause")
    results.check(session.tessuvo.poll() is None, f"{label}: the responder still runs")
    session.tessuvo.terminate()
    session.tessuvo.wait(timeout=20)
    send_box_by_hand()
    S.wait_until(lambda: S.sent_lines(session), 20, "the box's text to be sent by hand")
    time.sleep(0.5)
    # The responder's own Enter broke the line after the reply.
    results.check([line.rstrip() for line in S.sent_lines(session)] == [second.reply],
                  f"{label}: the box held the last reply alone (emptied before it went in)",
                  f"  sent by hand {C.show(S.sent_lines(session))}")


def check_staged(session, results, label, kind, least, what):
    """The client logged `kind` at least `least` times: the case staged what it meant to."""
    count = len([e for e in S.read_events(session) if e.kind == kind])
    results.check(count >= least, f"{label}: {what} ({count} times)")


def run_case(results, label, out_dir, open_session, play, desktop):
    """Opens a session (open_session(), which must put it into the list it is
    given before it starts anything), plays it (play(session): the
    latencies, or None when it judged standard error itself), then checks
    that nothing reached standard error and the responder still runs.
    `desktop` is the edition's session module (screenshot, stop_session)."""
    with H.case(results, f"{label}: the case ran to its end", desktop) as played:
        open_session(played.sessions)
        session = played.sessions[0]
        latencies = play(session)
        if latencies is not None:
            errors = session.stderr.text()
            results.check(errors == "", f"{label}: nothing on standard error", f"  stderr {C.show(errors)}")
            results.check(session.tessuvo.poll() is None, f"{label}: the responder still runs")
            print(latency_line(label, latencies), flush=True)
    print(f"{label}: logs, transcript and screenshots in {out_dir}", flush=True)


def calibrate(session, first_message, interval_ms):
    """The operator's calibration, then the first pass's read of the first
    message; the stdout offset where the cycle begins."""
    cursor = S.calibrate(session, first_message, interval_ms)
    S.wait_for_text(session.stdout, READ + first_message, cursor, timeout=30)
    return cursor


def play_all(session, results, label, exchanges):
    """play_exchanges(), then the whole chat checked; the latencies."""
    latencies = play_exchanges(session, results, label, exchanges)
    settle_and_check_total(session, results, label, exchanges, 0)
    return latencies


def latency_round(count=12):
    """Two commands by turns, so that no rule about a repeated command
    comes into it: the latency figures of any driver."""
    key, reply = SIGN_IN
    return ([Exchange(f"/setPassphrase {key}&{reply}", E.SET_OK)]
            + [Exchange("/hello bot", "我在") if n % 2 else Exchange("/" + key, reply) for n in range(count)])
