#!/usr/bin/env python3
"""Latency of tessuvo.exe answering the demo chat window under Wine: from an
incoming message appearing to its reply's Enter, split into the polling wait,
the cycle's fixed pauses and the rest (the program's own overhead), and the
typing rate of a long mixed reply. Prints figures; never fails on slowness.

    latency_bench.py [--build-dir build/windows] [--out-dir build/conversation-bench] [--rounds 30]
                     [--slow-copy]

--slow-copy starts the demo window in its slow-copy mode (the copy lands
300-900 ms after Ctrl+C, now and then after a stall before the selection).

Times come from the demo's event log. Each input event carries the time at
which the responder generated it (its message time), so the window's own
delay in handling input does not count against the responder. Under Wine the
message times and the window's performance counter share one clock.

The polling wait is taken as the first click of the copy gesture less its
200 ms pause, less the message's appearance: it includes the matching pass's
own pixel sample and cursor move (well under a millisecond here).
"""

import statistics
import sys
import time
from dataclasses import dataclass
from pathlib import Path

import expected as E
import harness_frame as H
import session as S

INTERVAL_MS = 100
FIRST_CLICK_PAUSE = 200
COPY_PAUSES = FIRST_CLICK_PAUSE + 100 + 80
CHAT_LINE_PAUSE = 20
LIST_PAUSE = 1000


@dataclass
class Measurement:
    total: float
    polling: float
    fixed: float
    own: float
    typing: float  # from the first typed key to Enter, inside `own`
    units: int     # UTF-16 code units typed in the reply
    window_lag: float  # how long after Enter the window had handled it
    seen: float  # from the message appearing to the reply appearing: what the sender waits


def measure(session, message, replies, settle=0.4):
    """Sends one message, waits for its replies and splits its latency."""
    before_lines = len(S.sent_lines(session))
    events_before = len(S.read_events(session))
    appeared_at = S.send_message(session, message)
    S.wait_until(lambda: len(S.sent_lines(session)) >= before_lines + len(replies), 60,
                 f"the reply to {message[:30]!r}")
    time.sleep(settle)
    sent = S.sent_lines(session)[before_lines:before_lines + len(replies)]
    events = S.read_events(session)[events_before:]
    clicks = [e for e in events if e.kind == "click" and e.input_at is not None and e.input_at >= appeared_at - 1]
    typing = [e for e in events if e.kind == "typing"]
    sends = [e for e in events if e.kind == "send"]
    if not clicks or len(typing) < len(replies) or len(sends) < len(replies):
        raise S.HarnessError(f"incomplete events for {message[:30]!r}: {[e.kind for e in events]}")
    enter = sends[len(replies) - 1].input_at
    total = enter - appeared_at
    polling = clicks[0].input_at - FIRST_CLICK_PAUSE - appeared_at
    fixed = COPY_PAUSES + CHAT_LINE_PAUSE * len(replies) + (LIST_PAUSE if len(replies) > 1 else 0)
    last_typing = typing[len(replies) - 1].input_at
    units = len(replies[-1].encode("utf-16-le")) // 2
    return sent == replies, Measurement(total, polling, fixed, total - polling - fixed, enter - last_typing, units,
                                        sends[len(replies) - 1].at - enter, sends[len(replies) - 1].at - appeared_at)


def figures(values):
    return (f"mean {statistics.mean(values):7.1f}  median {statistics.median(values):7.1f}  "
            f"min {min(values):7.1f}  max {max(values):7.1f} ms")


def report(title, rows):
    print(f"\n{title} ({len(rows)} messages)")
    print(f"  seen by sender   {figures([m.seen for m in rows])}   (message shown to reply shown)")
    print(f"  total            {figures([m.total for m in rows])}")
    print(f"  polling wait     {figures([m.polling for m in rows])}   (interval {INTERVAL_MS} ms)")
    print(f"  fixed pauses     {rows[0].fixed:7.0f} ms")
    print(f"  own overhead     {figures([m.own for m in rows])}")
    print(f"    typing + Enter {figures([m.typing for m in rows])}")
    print(f"  window's delay   {figures([m.window_lag for m in rows])}   (demo, not counted)", flush=True)


def run(args):
    build_dir = Path(args.build_dir).resolve()
    out_dir = Path(args.out_dir).resolve()
    session = None
    try:
        flags = ("--slow-copy",) if args.slow_copy else ()
        session = S.new_session(build_dir, out_dir, chat_flags=flags)
        if args.slow_copy:
            print("the demo window copies slowly: 300-900 ms after Ctrl+C, now and then after a stall", flush=True)
        S.open_desktop(session)
        first = "基准测试开始"
        cursor = S.calibrate(session, first, INTERVAL_MS)
        S.wait_until(lambda: session.stdout.text()[cursor:].count(E.skip_pass(first)) >= 1, 30,
                     "the first pass")
        measure(session, "/hello bot", ["我在"])  # warm-up

        short, ok = [], True
        for _ in range(args.rounds):
            intact, m = measure(session, "/hello bot", ["我在"])
            ok = ok and intact
            short.append(m)
        report('short reply: "/hello bot" -> "我在"', short)
        if args.slow_copy:
            print("  own overhead here includes the wait for the window's late copy")
        else:
            print("  target: own overhead at most 10 ms")

        listing = []
        for _ in range(3):
            intact, m = measure(session, "/passphraseList", [E.PLEASE_WAIT, E.list_reply(E.SEED)])
            ok = ok and intact
            listing.append(m)
        report("list: interim line, 1000 ms, the list", listing)
        print("  fixed pauses include both chat lines' 20 ms and the list's 1000 ms")

        long_value = E.mixed_text(500)
        measure(session, "/setPassphrase 长文&" + long_value, [E.SET_OK])
        typing_rows, all_intact = [], True
        for _ in range(3):
            intact, m = measure(session, "/长文", [long_value], settle=1.5)
            all_intact = all_intact and intact
            typing_rows.append(m)
        report("long reply: 500 characters of Chinese, ASCII and emoji", typing_rows)
        rates = [m.units / (m.typing / 1000) for m in typing_rows if m.typing > 0]
        print(f"  typing rate      {statistics.mean(rates):7.0f} code units/s (mean; min {min(rates):.0f}, "
              f"max {max(rates):.0f}) for {typing_rows[0].units} code units")
        print("  target: at least 5000 code units/s")
        print(f"  arrived intact   {'yes' if all_intact else 'NO'}")
        if not (ok and all_intact):
            print("some replies were not what was expected; see the transcript")
            return 1
        return 0
    except (S.HarnessError, OSError, ValueError) as error:
        print(f"the benchmark could not run: {error}")
        return 1
    finally:
        if session is not None:
            S.stop_session(session)
            print(f"logs: {out_dir}")


def main():
    parser = H.wine_options(__doc__, "conversation-bench", live=False)
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--slow-copy", action="store_true")
    args = parser.parse_args()
    S.build_default(args.build_dir)
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
