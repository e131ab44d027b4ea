#!/usr/bin/env python3
"""Figures of the Linux edition against the chat page in Chromium, printed
side by side in one run:

- typing the 500-character mixed text (Chinese, ASCII, accented Latin
  capitals, 38 emoji outside the BMP): the edition's paste with the read-back
  of the box, as a reply goes in, beside
  `xdotool type --delay 0` and `xdotool type` at its default delay, each with
  its rate, its exact runs and its wrong characters (edit distance);
- the pixel sample at the probe point, and the clipboard read after a copy
  from the page;
- the responder's own overhead for a short reply above the cycle's 400 ms of
  fixed pauses, from the page's input event times, as the Windows latency
  benchmark measures it (the read-back of the input box included), with the
  part from the click into the box to Ctrl+V;
- the responder's idle CPU at a 1000 ms interval;
- the reply latency that the sender sees (from the message appearing on the
  page to the reply appearing there), median and maximum, at a 300 ms
  interval, with the page as it is and in its slow-copy mode; with --baseline
  also for another build (say, the main branch's), side by side.

With --xwayland the typing, the pixel sample and the own overhead run again
with the page under Xwayland in Weston, and their figures are printed beside
the X11 ones.

    figures_bench.py [--binary build/linux/tessuvo] [--chat-bench PATH]
                     [--out-dir build/linux-figures] [--runs 20] [--xdotool-runs 10]
                     [--xdotool-default-runs 3] [--replies 15] [--idle-seconds 30] [--xwayland]
                     [--baseline OTHER_TESSUVO]

Prints figures and never fails on slowness: the exit status is non-zero only
when the edition's typing or a reply came out wrong, or the run could not go on.
"""

# The typing and clipboard figures are in figures_typing, the responder's in
# figures_responder; their names are imported here for the other figures
# harnesses.

import subprocess
import sys
from pathlib import Path

import linux_session as L

import expected as E  # noqa: E402 - found through linux_session's path
import harness_frame as H  # noqa: E402
from figures_responder import (IDLE_INTERVAL_MS, SENDER_INTERVAL_MS, click_to_paste, cpu_seconds,  # noqa: E402,F401
                               own_overhead, responder_figures, sender_latency, sender_latency_figures,
                               short_replies, stat_ticks)
from figures_typing import (CLIPBOARD_MESSAGE, ChatBench, TypingRuns, by_xdotool, clipboard_figures,  # noqa: E402,F401
                            edit_distance, ours, type_runs, typing_figures, typing_table, wait_sent, xdotool)

S = L.S


def run(args):
    text = E.typing_test_text()
    out_dir = Path(args.out_dir).resolve()
    out_dir.mkdir(parents=True, exist_ok=True)
    text_file = out_dir.parent / f"{out_dir.name}-typing-text.txt"
    text_file.write_bytes(text.encode("utf-8"))
    all_ok = True
    table = []
    session = None
    try:
        session = L.new_session(args.binary, out_dir)
        L.open_page(session)
        rows = typing_figures(session, args, text, text_file, True, "X11")
        table.append(("X11", rows))
        all_ok = all(d == 0 for d in rows[0].distances)
        all_ok = clipboard_figures(session, args, text_file) and all_ok
        L.start_responder(session)
        all_ok = responder_figures(session, args) and all_ok
        L.screenshot(session, "end")
    finally:
        if session is not None:
            L.stop_session(session)
    all_ok = sender_latency_figures(args, out_dir) and all_ok
    if args.xwayland:
        session = None
        try:
            session = L.new_session(args.binary, out_dir.parent / f"{out_dir.name}-xwayland", mode="xwayland")
            L.open_page(session)
            rows = typing_figures(session, args, text, text_file, False, "Xwayland")
            table.append(("Xwayland", rows))
            all_ok = all_ok and all(d == 0 for d in rows[0].distances)
            L.start_responder(session)
            all_ok = own_overhead(session, args, "Xwayland") and all_ok
            L.screenshot(session, "end")
        finally:
            if session is not None:
                L.stop_session(session)
    typing_table(table, len(text))
    return all_ok


def main():
    parser = H.linux_options(__doc__, "linux-figures", live=False, chat_bench=True)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--xdotool-runs", type=int, default=10)
    parser.add_argument("--xdotool-default-runs", type=int, default=3)
    parser.add_argument("--replies", type=int, default=15)
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--xwayland", action="store_true")
    parser.add_argument("--baseline", default=None,
                        help="another build's tessuvo whose sender latency is printed beside this one's")
    args = H.with_chat_bench(parser.parse_args())
    try:
        ok = run(args)
    except (S.HarnessError, OSError, ValueError, subprocess.SubprocessError) as error:
        print(f"the benchmark could not run: {error}")
        return 1
    if not ok:
        print("some typed text or reply was not what was expected; see the logs")
    print(f"logs and screenshots: {args.out_dir}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
