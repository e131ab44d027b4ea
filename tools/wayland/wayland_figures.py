#!/usr/bin/env python3
"""Figures of the Wayland edition beside the X11 edition's, in one run, each
against the chat page in Chromium: on a private Xvfb (the X11 edition), then
natively on a private headless sway (the Wayland edition):

- the paste of the 500-character mixed text (Chinese, ASCII, accented Latin
  capitals, 38 emoji outside the BMP) as replies go in, beside `xdotool type
  --delay 0` on X11 and `wtype` on Wayland, with rates, exact runs and wrong
  characters (the X11 figures harness's table);
- the pixel sample at the probe point (1000 samples on a kept connection);
- the responder's own overhead for a short reply above the cycle's fixed
  pauses, and its idle CPU at a 1000 ms interval (the X11 figures harness's
  measurements).

    wayland_figures.py [--binary build/linux/tessuvo] [--out-dir build/wayland-figures]
                       [--runs 10] [--tool-runs 5] [--replies 10] [--idle-seconds 30]

Prints figures and never fails on slowness: ends with "1 passed, 0 failed",
or "0 passed, 1 failed" when a paste or a reply came out wrong or the run
could not go on.
"""

import subprocess
import sys
import time
from pathlib import Path

import sway_session as W
import wayland_session as WS

import expected as E  # noqa: E402 - found through wayland_session's path
import figures_bench as F  # noqa: E402
import harness_frame as H  # noqa: E402

L, S = WS.L, WS.S


def wtype(session, *args):
    subprocess.run(["wtype", *args], env=W.root_env(session.sway), check=True, timeout=120,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def by_wtype(session, runs, text):
    """wtype into the input box, which the chat bench's last click left with
    the focus (a headless seat has a pointer only while a virtual one exists,
    and the bench's is the only one). Text and Return in one run of wtype:
    each run uploads a keymap of its own, and a Return from a second run may
    meet the client still reading keys with the first one's."""
    def once():
        start = time.monotonic()
        wtype(session, text, "-k", "Return")
        return time.monotonic() - start

    def sent_or_flushed(before):
        try:
            S.wait_until(lambda: len(S.sent_lines(session)) > before, 15, "the typed line to be sent")
            return S.sent_lines(session)[before]
        except S.HarnessError:
            # Chromium ignores wtype's chords (Ctrl+A) while the seat has no
            # keyboard of its own: whatever is left goes out with Return.
            wtype(session, "-k", "Return")
            return None

    record = F.TypingRuns("wtype")
    for _ in range(runs):
        before = len(S.sent_lines(session))
        record.seconds.append(once())
        sent = sent_or_flushed(before)
        record.distances.append(len(text) if sent is None else F.edit_distance(text, sent))
        time.sleep(0.2)
    return record


def bench_figures(session, bench_program, runs, text, text_file, desktop, tool_runs):
    """The edition's own paste runs and its pixel sample, through the chat
    bench, then the reference tool's typing (tool_runs(session)) while the
    bench still runs."""
    bench = F.ChatBench(session, bench_program, text_file)
    try:
        bench.command("type", *session.input_point)  # warm-up: first connection, first keymap
        rows = [F.ours(session, bench, runs, text)]
        median, low, high, colour = bench.command("pixel", *session.probe)[1:]
        print(f"\npixel sample at the probe point ({desktop}, 1000 samples, {colour}): median {float(median):.1f} us, "
              f"min {float(low):.1f}, max {float(high):.1f} us (target at most 100 us)", flush=True)
        before = len(S.sent_lines(session))
        bench.command("type", *session.input_point)  # the focus to the input box
        F.wait_sent(session, before)
        rows.append(tool_runs(session))
    finally:
        bench.close()
    return rows, colour not in ("#ERROR", "#INVALID")


def edition_figures(args, text, text_file, desktop, session, label, bench_name, tool_runs):
    """One edition's figures on `desktop` (linux_session or wayland_session):
    the chat bench's paste and pixel sample, the reference tool's typing
    (tool_runs(session)), then the responder's overhead and idle CPU."""
    try:
        desktop.open_page(session)
        rows, pixel_ok = bench_figures(session, args.bench_dir / bench_name, args.runs, text, text_file, label,
                                       tool_runs)
        desktop.start_responder(session)
        print(f"\nthe {label} edition:", flush=True)
        responder_ok = F.responder_figures(session, args, label)
        desktop.screenshot(session, "end")
        return rows, pixel_ok and responder_ok and all(d == 0 for d in rows[0].distances)
    finally:
        desktop.stop_session(session)


def main():
    parser = H.linux_options(__doc__, "wayland-figures", live=False)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--tool-runs", type=int, default=5)
    parser.add_argument("--replies", type=int, default=10)
    parser.add_argument("--idle-seconds", type=float, default=30)
    args = parser.parse_args()
    args.bench_dir = Path(args.binary).resolve().parent / "bench" / "x11"
    out_dir = Path(args.out_dir).resolve()
    out_dir.mkdir(parents=True, exist_ok=True)
    text = E.typing_test_text()
    text_file = out_dir / "typing-text.txt"
    text_file.write_bytes(text.encode("utf-8"))
    ok = False
    try:
        x11_rows, x11_ok = edition_figures(args, text, text_file, L, L.new_session(args.binary, out_dir / "x11"), "X11",
                                           "tessuvo-chat-bench",
                                           lambda session: F.by_xdotool(session, args.tool_runs, text, 0))
        wayland_rows, wayland_ok = edition_figures(args, text, text_file, WS,
                                                   WS.new_session(args.binary, out_dir / "wayland"), "Wayland",
                                                   "tessuvo-chat-bench-wayland",
                                                   lambda session: by_wtype(session, args.tool_runs, text))
        F.typing_table([("X11", x11_rows), ("Wayland", wayland_rows)], len(text))
        ok = x11_ok and wayland_ok
        if not ok:
            print("some pasted text, pixel or reply was not what was expected; see the logs")
    except (S.HarnessError, OSError, ValueError, subprocess.SubprocessError) as error:
        print(f"the figures could not be taken: {error}")
    print(f"logs and screenshots: {out_dir}")
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
