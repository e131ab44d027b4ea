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

import os
import queue
import statistics
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path

import linux_session as L

import expected as E  # noqa: E402 - found through linux_session's path
import harness_frame as H  # noqa: E402
import latency_bench  # noqa: E402

S = L.S
IDLE_INTERVAL_MS = 1000
# The conversation test's interval: the sender's latency is measured as it plays.
SENDER_INTERVAL_MS = 300
CLIPBOARD_MESSAGE = "剪贴板测试 clipboard ÀÉ 😀"


@dataclass
class TypingRuns:
    name: str
    seconds: list = field(default_factory=list)
    distances: list = field(default_factory=list)  # wrong characters per run; 0 is exact


def edit_distance(a, b):
    """Levenshtein distance in code points."""
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def xdotool(session, *args, timeout=120):
    subprocess.run(["xdotool", *map(str, args)], env=session.env, check=True, timeout=timeout,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_sent(session, before, timeout=15):
    """The line the page sent after `before` lines, or None (then the box is emptied)."""
    try:
        S.wait_until(lambda: len(S.sent_lines(session)) > before, timeout, "the typed line to be sent")
        return S.sent_lines(session)[before]
    except S.HarnessError:
        x, y = session.input_point
        xdotool(session, "mousemove", x, y, "click", "1", "key", "ctrl+a", "BackSpace")
        return None


class ChatBench:
    """The edition's typing, copying and pixel sampling, through the small
    program that links its desktop layer."""

    def __init__(self, session, program, text_file):
        self.process = S._start_process(session, "chat-bench", [str(program), str(text_file)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        self.results = queue.Queue()
        self.lines = []  # everything it printed, the desktop layer's log included
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.lines.append(line)
            if line.startswith("result "):
                self.results.put(line.split()[1:])
        self.results.put(None)

    def command(self, verb, x, y, timeout=60):
        self.process.stdin.write(f"{verb} {x} {y}\n".encode())
        self.process.stdin.flush()
        try:
            result = self.results.get(timeout=timeout)
        except queue.Empty:
            result = None
        if result is None:
            raise S.HarnessError(f"the benchmark program gave no result for {verb!r}")
        return result

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


def type_runs(session, name, runs, text, type_once):
    record = TypingRuns(name)
    for _ in range(runs):
        before = len(S.sent_lines(session))
        record.seconds.append(type_once())
        sent = wait_sent(session, before)
        record.distances.append(len(text) if sent is None else edit_distance(text, sent))
        time.sleep(0.2)
    return record


def ours(session, bench, runs, text):
    def once():
        result = bench.command("reply", *session.input_point)
        return float(result[2])
    return type_runs(session, "tessuvo paste + read-back", runs, text, once)


def by_xdotool(session, runs, text, delay):
    def once():
        x, y = session.input_point
        xdotool(session, "mousemove", x, y, "click", "1")
        time.sleep(0.05)
        delay_args = [] if delay is None else ["--delay", delay]
        start = time.monotonic()
        xdotool(session, "type", *delay_args, "--", text)
        seconds = time.monotonic() - start
        xdotool(session, "key", "Return")
        return seconds
    name = "xdotool type (default delay)" if delay is None else f"xdotool type --delay {delay}"
    return type_runs(session, name, runs, text, once)


def typing_table(rows_by_desktop, length):
    print(f"\ntyping the {length}-character mixed text into Chromium "
          "(Chinese, ASCII, accented Latin capitals, 38 emoji outside the BMP)")
    print(f"  {'desktop':<9} {'typist':<30} {'runs':>4} {'exact':>7} {'chars/s median (min-max)':>26} "
          f"{'wrong chars median (max)':>25}")
    for desktop, rows in rows_by_desktop:
        for row in rows:
            if not row.seconds:
                continue
            rates = sorted(length / s for s in row.seconds if s > 0)
            exact = sum(1 for d in row.distances if d == 0)
            rate = f"{statistics.median(rates):6.0f} ({rates[0]:.0f}-{rates[-1]:.0f})" if rates else "-"
            wrong = f"{statistics.median(row.distances):5.0f} ({max(row.distances)})"
            print(f"  {desktop:<9} {row.name:<30} {len(row.seconds):>4} {exact:>3}/{len(row.seconds):<3} "
                  f"{rate:>26} {wrong:>25}")
    print("  target for tessuvo: at least 2000 characters/s, every run exact", flush=True)


def typing_figures(session, args, text, text_file, with_default_delay, desktop):
    bench = ChatBench(session, args.chat_bench, text_file)
    try:
        bench.command("reply", *session.input_point)  # warm-up: first connection, first keymap
        rows = [ours(session, bench, args.runs, text)]
        median, low, high, colour = bench.command("pixel", *session.probe)[1:]
        print(f"\npixel sample at the probe point ({desktop}, 1000 samples, {colour}): median {float(median):.1f} us, "
              f"min {float(low):.1f}, max {float(high):.1f} us (target at most 100 us)", flush=True)
    finally:
        bench.close()
    rows.append(by_xdotool(session, args.xdotool_runs, text, 0))
    if with_default_delay:
        rows.append(by_xdotool(session, args.xdotool_default_runs, text, None))
    return rows


def clipboard_figures(session, args, text_file):
    S.send_message(session, CLIPBOARD_MESSAGE)
    bench = ChatBench(session, args.chat_bench, text_file)
    seconds, exact = [], 0
    try:
        for _ in range(args.runs):
            ok, took, hex_text = bench.command("copy", *session.probe)[1:]
            seconds.append(float(took))
            exact += ok == "1" and bytes.fromhex("" if hex_text == "-" else hex_text).decode(
                "utf-8", "replace") == CLIPBOARD_MESSAGE
            # Past the double-click time, so that the next three clicks start a new selection.
            time.sleep(0.6)
    finally:
        bench.close()
    seconds.sort()
    print(f"\nclipboard read after a copy from the page ({len(seconds)} reads, {exact} exact): "
          f"median {statistics.median(seconds) * 1000:.2f} ms, min {seconds[0] * 1000:.2f}, "
          f"max {seconds[-1] * 1000:.2f} ms", flush=True)
    return exact == len(seconds)


def cpu_seconds(pid):
    """CPU time of every thread of the process, from the scheduler's nanosecond count."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as file:
            total += int(file.read().split()[0])
    return total / 1e9


def stat_ticks(pid):
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def short_replies(session, args, interval_ms, exchanges=(("/hello bot", "我在"),), settle=0.4):
    """Calibrates at `interval_ms`, and measures args.replies short replies,
    to the `exchanges` (message, reply) in turn, after a warm-up with the
    first; returns the measurements and whether every reply was exact and
    sent once."""
    cursor = S.calibrate(session, "基准测试开始", interval_ms)
    S.wait_until(lambda: session.stdout.text()[cursor:].count(E.skip_pass("基准测试开始")) >= 1, 30,
                 "the first pass")
    before = len(S.sent_lines(session))  # the typing figures' lines, in the same session
    latency_bench.measure(session, exchanges[0][0], [exchanges[0][1]])  # warm-up
    rows, intact, expected = [], True, [exchanges[0][1]]
    for i in range(args.replies):
        message, reply = exchanges[i % len(exchanges)]
        ok, m = latency_bench.measure(session, message, [reply], settle=settle)
        intact = intact and ok
        rows.append(m)
        expected.append(reply)
    # A second answer to any message shows here.
    return rows, intact and S.sent_lines(session)[before:] == expected


def click_to_paste(session, count):
    """For the last `count` replies: from the page's click into the box to
    its Ctrl+V, in ms (the input events' own times)."""
    gaps, click = [], None
    for event in S.read_events(session):
        if event.kind == "input-click" and event.input_at is not None:
            click = event.input_at
        elif event.kind == "typing" and click is not None and event.input_at is not None:
            gaps.append(event.input_at - click)
            click = None
    return gaps[-count:] or [float("nan")]


def own_overhead(session, args, desktop):
    """The own overhead of short replies on the session's page, printed;
    returns whether every reply was exact and sent once."""
    # The same command again before a pass has seen its reply would look like
    # a reply that never reached the chat: the next one waits a whole
    # interval, so that a pass sees the reply in between.
    rows, intact = short_replies(session, args, IDLE_INTERVAL_MS, settle=IDLE_INTERVAL_MS / 1000 + 0.4)
    own = [m.own for m in rows]
    settles = click_to_paste(session, len(rows))
    print(f"\nown overhead of a short reply on {desktop} (\"/hello bot\" -> \"我在\", {len(rows)} replies, "
          f"the read-back of the box included) above the {rows[0].fixed:.0f} ms of fixed pauses: "
          f"median {statistics.median(own):.1f} ms, mean {statistics.mean(own):.1f}, min {min(own):.1f}, "
          f"max {max(own):.1f} ms (target at most 30 ms)")
    print(f"  of it, from the click into the box to Ctrl+V: median "
          f"{statistics.median(settles):.1f} ms; from Ctrl+V to Enter (the client's reads, "
          f"the read-back of the box): median {statistics.median([m.typing for m in rows]):.1f} ms; "
          f"replies intact: {'yes' if intact else 'NO'}", flush=True)
    return intact


def responder_figures(session, args):
    intact = own_overhead(session, args, "X11")

    # Idle: the last reply moved the bubble away, so every pass samples and waits.
    time.sleep(2 * IDLE_INTERVAL_MS / 1000)
    printed = len(session.stdout.text()) + len(session.stderr.text())
    pid = session.tessuvo.pid
    cpu0, ticks0, wall0 = cpu_seconds(pid), stat_ticks(pid), time.monotonic()
    time.sleep(args.idle_seconds)
    cpu1, ticks1, wall1 = cpu_seconds(pid), stat_ticks(pid), time.monotonic()
    share = 100 * (cpu1 - cpu0) / (wall1 - wall0)
    hz = os.sysconf("SC_CLK_TCK")
    print(f"\nidle CPU at a {IDLE_INTERVAL_MS} ms interval over {wall1 - wall0:.0f} s: {share:.4f} % of a core "
          f"({(cpu1 - cpu0) * 1000:.1f} ms; /proc/PID/stat: {ticks1 - ticks0} ticks of {1000 // hz} ms) "
          "(target at most 0.1 %)", flush=True)
    quiet = len(session.stdout.text()) + len(session.stderr.text()) == printed
    if not quiet:
        print("the idle responder printed something; see its logs")
    return intact and quiet and session.stderr.text() == ""


def sender_latency(args, binary, out_dir, page_modes):
    """A responder of its own (`binary`) on a page in `page_modes`: the
    replies' latency as the sender sees it, in ms, and whether every reply
    was exact."""
    session = None
    try:
        session = L.new_session(binary, out_dir, page_modes=page_modes)
        L.open_desktop(session)
        # Two messages in turn: a read of the message before (a copy that came
        # too late for its own pass) gives the other reply.
        exchanges = (("/hello bot", "我在"), ("/没有这个指令", E.UNKNOWN))
        rows, intact = short_replies(session, args, SENDER_INTERVAL_MS, exchanges, settle=1.0)
        # From the message appearing to the page showing the reply's Enter.
        return [m.total + m.window_lag for m in rows], intact
    finally:
        if session is not None:
            L.stop_session(session)


def sender_latency_figures(args, out_dir):
    """With --baseline, the baseline binary plays the same rounds first, and
    both are printed side by side."""
    print(f"\nreply latency seen by the sender (\"/hello bot\" and an unknown command in turn, "
          f"{args.replies} replies, interval {SENDER_INTERVAL_MS} ms, X11)")
    binaries = [("this build", args.binary)]
    if args.baseline:
        binaries.insert(0, ("baseline", args.baseline))
    all_ok = True
    for name, modes in (("page as it is", ()), ("slow copy (300-900 ms)", ("slow-copy",))):
        for label, binary in binaries:
            folder = out_dir.parent / "-".join([out_dir.name, "sender", *modes, *(["baseline"] if binary != args.binary else [])])
            seen, intact = sender_latency(args, binary, folder, modes)
            # The baseline's replies are its own affair: only this build's count.
            all_ok = all_ok and (intact or binary != args.binary)
            print(f"  {name:<24} {label:<11} median {statistics.median(seen):7.1f} ms, max {max(seen):7.1f} ms, "
                  f"min {min(seen):7.1f} ms; replies exact, each once: {'yes' if intact else 'NO'}", flush=True)
    return all_ok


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
