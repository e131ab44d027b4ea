#!/usr/bin/env python3
"""Every gesture's effect seen, under Wine, one session each:

  streak       the demo chat window (tessuvo-demo-chat.exe): a group stores
               "/签到" and eight members send it one after another, each a
               fraction of a second after the reply to the one before
               appeared (the polling interval is 1000 ms, so most come
               before the next pass): eight answers, each once.
  drop-keys    the demo chat window with --drop-keys: every second filling
               of its emptied input box loses its third typed character.
               The responder reads the box back before Enter, empties it and
               types the reply once more: every reply exact and once, each
               command evaluated once ("/rmPassphrase 钥匙" answered
               "指令删除成功", never "指令删除失败 指令不存在"), nothing on
               standard error.
  richedit     the sign-in streak against the RichEdit chat window
               (tessuvo-richedit-chat.exe), whose box drops a typed line feed
               and copies through the OLE clipboard.
  latency      two commands by turns against the demo chat window, for
               the latency figures of any driver (no repeated command).

Every reply arrives exactly once, as first evaluated, no message is missed,
and nothing reaches standard error. The reply latency seen by the sender is
printed for each case.

    loop_cases.py [--build-dir build/windows] [--out-dir build/conversation-loop]
                  [--case streak|drop-keys|richedit|latency ...] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
from pathlib import Path

import closed_loop as L
import harness_frame as H
import session as S

INTERVAL_MS = 1000
FIRST_MESSAGE = "你好，我是一条普通消息 👋"
CASES = {
    "streak": ("tessuvo-demo-chat.exe", ()),
    "drop-keys": ("tessuvo-demo-chat.exe", ("--drop-keys",)),
    "richedit": ("tessuvo-richedit-chat.exe", ()),
    "latency": ("tessuvo-demo-chat.exe", ()),
}


def exchanges_of(case):
    if case == "latency":
        return L.latency_round()
    if case == "drop-keys":
        return L.lost_input_exchanges() + L.sign_in_streak(4) + [L.Exchange("/rmPassphrase 签到", L.E.REMOVED)]
    return L.sign_in_streak()


def run_case(args, case, results):
    build_dir = Path(args.build_dir).resolve()
    out_dir = Path(args.out_dir).resolve() / case
    chat_exe, flags = CASES[case]

    def open_session(opened):
        opened.append(S.new_session(build_dir, out_dir, echo=args.live, chat_flags=flags))
        opened[0].demo_exe = S.find_executable(build_dir, chat_exe)
        S.open_desktop(opened[0])

    def play(session):
        L.calibrate(session, FIRST_MESSAGE, INTERVAL_MS)
        latencies = L.play_all(session, results, case, exchanges_of(case))
        if case == "drop-keys":
            L.check_staged(session, results, case, "dropped-char", 3, "the box lost typed characters")
        return latencies

    L.run_case(results, case, out_dir, open_session, play, S)


def main():
    parser = H.wine_options(__doc__, "conversation-loop")
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    args = parser.parse_args()
    S.build_default(args.build_dir)
    results = H.Results()
    # The latency round only when named: it adds figures, not checks.
    for case in args.case or [case for case in CASES if case != "latency"]:
        run_case(args, case, results)
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
