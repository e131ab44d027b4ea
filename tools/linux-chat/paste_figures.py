#!/usr/bin/env python3
"""Figures of pasted replies beside typed ones: the 500-character mixed text
put into a chat client by the edition's paste with the read-back of the box
(as a reply goes in), by its typed
keys (the way for a client that does not paste) and by `xdotool type --delay
0`, N runs each, with no input method and with fcitx5 in Pinyin mode, into
Chromium's chat page and into a GTK3 entry. Prints exact runs out of N,
characters/s and wrong characters (edit distance).

    paste_figures.py [--binary build/linux/tessuvo] [--chat-bench PATH]
                     [--out-dir build/linux-paste-figures] [--runs 20] [--no-gtk]

Never fails on slowness or on typed text: the exit status is non-zero only
when a pasted text came out wrong or the run could not go on.
"""

import select
import subprocess
import sys
import time
from pathlib import Path

import figures_bench as F
import input_methods as IM
import linux_session as L

import expected as E  # noqa: E402 - found through linux_session's path
import harness_frame as H  # noqa: E402

S = L.S
HERE = Path(__file__).resolve().parent


def type_runs(session, name, runs, text, type_once):
    """figures_bench.type_runs with short waits: with Pinyin on, the first
    Return only commits the letters typed so far, and a second one sends."""
    record = F.TypingRuns(name)
    for _ in range(runs):
        before = len(S.sent_lines(session))
        record.seconds.append(type_once())
        sent = None
        for _ in range(2):
            try:
                S.wait_until(lambda: len(S.sent_lines(session)) > before, 2, "the line to be sent")
                sent = S.sent_lines(session)[before]
                break
            except S.HarnessError:
                F.xdotool(session, "key", "Return")
        if sent is None:
            F.xdotool(session, "mousemove", *session.input_point, "click", "1", "key", "Escape", "ctrl+a", "BackSpace")
        record.distances.append(len(text) if sent is None else F.edit_distance(text, sent))
        time.sleep(0.2)
    return record


def ours(session, bench, runs, text, verb, name):
    def once():
        return float(bench.command(verb, *session.input_point)[2])
    return type_runs(session, name, runs, text, once)


def by_xdotool(session, runs, text):
    def once():
        F.xdotool(session, "mousemove", *session.input_point, "click", "1")
        time.sleep(0.05)
        start = time.monotonic()
        F.xdotool(session, "type", "--delay", "0", "--", text)
        seconds = time.monotonic() - start
        F.xdotool(session, "key", "Return")
        return seconds
    return type_runs(session, "xdotool type --delay 0", runs, text, once)


def require_key_path(session):
    IM.switch_to_pinyin(session)
    sent = IM.prove_key_path(session)
    if sent != "你好":
        raise S.HarnessError(f"'nihao' and a space sent {sent!r}, not 你好: fcitx5 is not in the key path")


def open_chromium(session, kind):
    if kind:
        IM.open_page_with(session, kind)
        require_key_path(session)
    else:
        L.open_page(session)


def open_gtk_entry(session, kind, ignore_paste=False, own_group=False):
    """The GTK3 entry on a new display (in a process group of its own with
    own_group, to be stopped as a whole); returns its process."""
    L._start_xvfb(session)
    if kind:
        IM.start(session, kind)
    # The system's Python, which has PyGObject (python3-gi), whatever runs this script.
    args = ["/usr/bin/python3", str(HERE / "gtk_entry.py"), str(session.transcript)]
    if ignore_paste:
        args.append("--ignore-paste")
    log_path = session.out_dir / "gtk-entry.log"
    with open(log_path, "wb") as log:
        entry = S._start_process(session, "gtk-entry", args, start_new_session=own_group,
                                 stdout=subprocess.PIPE, stderr=log, stdin=subprocess.DEVNULL)
    ready, _, _ = select.select([entry.stdout], [], [], 30)
    line = entry.stdout.readline().decode() if ready else ""
    if not line.startswith("ready "):
        # Its own words: an import error, a display it could not open.
        try:
            entry.wait(timeout=2)
        except subprocess.TimeoutExpired:
            pass
        status = "still running" if entry.poll() is None else f"ended with status {entry.returncode}"
        errors = log_path.read_text(encoding="utf-8", errors="replace").strip() or "(nothing on its standard error)"
        raise S.HarnessError(f"the GTK3 entry did not show within 30 s ({status}); it said:\n{errors}")
    session.input_point = tuple(int(v) for v in line.split()[1:3])
    time.sleep(0.5)
    if kind:
        require_key_path(session)
    return entry


def measure(args, text, text_file, client, kind):
    out_dir = Path(args.out_dir) / f"{client}-{kind or 'plain'}"
    session = None
    try:
        session = L.new_session(args.binary, out_dir)
        (open_chromium if client == "chromium" else open_gtk_entry)(session, kind)
        bench = F.ChatBench(session, args.chat_bench, text_file)
        try:
            before = len(S.sent_lines(session))
            bench.command("type", *session.input_point)  # warm-up: first connection, first keymap
            F.wait_sent(session, before, timeout=5)
            rows = [ours(session, bench, args.runs, text, "reply", "tessuvo paste + read-back"),
                    ours(session, bench, args.runs, text, "keys", "tessuvo typed keys")]
        finally:
            bench.close()
        rows.append(by_xdotool(session, args.runs, text))
        L.screenshot(session, "end")
        return rows
    finally:
        if session is not None:
            L.stop_session(session)


def main():
    parser = H.linux_options(__doc__, "linux-paste-figures", live=False, chat_bench=True)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--no-gtk", action="store_true")
    args = H.with_chat_bench(parser.parse_args())
    text = E.typing_test_text()
    Path(args.out_dir).mkdir(parents=True, exist_ok=True)
    text_file = Path(args.out_dir) / "typing-text.txt"
    text_file.write_bytes(text.encode("utf-8"))
    clients = ["chromium"] if args.no_gtk else ["chromium", "gtk3"]
    table, ok = [], True
    for client in clients:
        for kind in (None, "fcitx5"):
            label = ("Chr" if client == "chromium" else "GTK3") + ("/py" if kind else "")
            try:
                rows = measure(args, text, text_file, client, kind)
            except (S.HarnessError, OSError, ValueError, subprocess.SubprocessError) as error:
                print(f"{label}: the paste figures could not run: {error}", flush=True)
                ok = False
                continue
            table.append((label, rows))
            ok = ok and all(d == 0 for d in rows[0].distances)
            F.typing_table([(label, rows)], len(text))  # as it comes, in case a later desktop fails
    print("\nall together:")
    F.typing_table(table, len(text))
    print("  Chr = Chromium's chat page, GTK3 = a GTK3 entry; /py = fcitx5 in Pinyin mode in the key path\n"
          "  (tessuvo paste + read-back: from the click to the box read back, as a reply goes in before Enter)")
    if not ok:
        print("a pasted text was not what was expected; see the logs")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
