"""The typing and clipboard figures of the figures benchmark: the edition's
paste with the read-back of the box (through the chat bench program, which
links its desktop layer and also samples the probe's pixel) beside xdotool's
typing, each run's rate and wrong characters, and the clipboard read after a
copy from the page.
"""

import queue
import statistics
import subprocess
import threading
import time
from dataclasses import dataclass, field

import linux_session as L

S = L.S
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
