#!/usr/bin/env python3
"""A GTK3 client on headless sway: the messages arrive in the chat page in
native Chromium (the probe), and the replies go into a GTK3 entry running
natively on Wayland (the input point), which posts what it sends back to the
chat as its newest message, as a chat shows what was sent. Each reply must
arrive in the entry exactly and once, the 500-character mixed text too;
nothing may show on standard error.

    wayland_gtk_test.py [--binary build/linux/tessuvo] [--out-dir build/wayland-gtk] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import subprocess
import sys
import time
from pathlib import Path

import sway_session as W
import wayland_session as WS

import conversation_test as C  # noqa: E402 - found through wayland_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402

S = WS.S
INTERVAL_MS = 1000
ENTRY_TITLE = "Tessuvo GTK entry"
ENTRY_POSITION = (0, 640)


def steps():
    long_value = E.typing_test_text()
    return [C.Step("/hello bot", ["我在"], "the seed entry"),
            C.Step("/setPassphrase 天气&晴天 ☀️ 😀 Grüße, 你好！", [E.SET_OK], "set"),
            C.Step("/天气", ["晴天 ☀️ 😀 Grüße, 你好！"], "a stored value with emoji and accents"),
            C.Step("/setPassphrase 长文&" + long_value, [E.SET_OK], "set a 500-character mixed value"),
            C.Step("/长文", [long_value], "the 500-character mixed reply")]


def entry_lines(path):
    text = path.read_text(encoding="utf-8") if path.exists() else ""
    return [S.unescape_line(line[3:]) for line in text.splitlines() if line.startswith(">> ")]


def open_entry(session):
    """The GTK3 entry, placed below the page; the input point is its centre."""
    transcript = W.user_file(session.sway, "gtk-transcript.txt")
    entry = W.start_gtk3(session.sway, WS.L.HERE / "gtk_entry.py",
                         [transcript, "--echo-to", session.chat.url + "incoming"], stdout=subprocess.PIPE,
                         modules=[WS.L.HERE / "chat_server.py"])
    line = entry.stdout.readline().decode().split()
    if line[:1] != ["ready"]:
        raise S.HarnessError(f"the GTK entry said {line!r}; see gtk3.log")
    window = W.wait_for_window(session.sway, lambda node: node.get("name") == ENTRY_TITLE, 30, "the GTK entry")
    W.place(session.sway, window["id"], *ENTRY_POSITION)
    rect = W.wait_for_window(session.sway, lambda node: node["id"] == window["id"] and
                             (node["rect"]["x"], node["rect"]["y"]) == ENTRY_POSITION, 10, "the GTK entry placed")["rect"]
    session.input_point = (rect["x"] + int(line[1]), rect["y"] + int(line[2]))
    return transcript


def grim_failure(session):
    """The whole desktop: the GTK entry sits beside the page."""
    if session.sway is not None:
        W.grim(session.sway, session.out_dir / "failure.png")


def run(args, results):
    session = WS.new_session(args.binary, Path(args.out_dir).resolve(), echo=args.live)
    with H.case(results, "the GTK3 client run ran to its end", WS, screenshot=grim_failure) as played:
        played.opened(session)
        WS.open_page(session)
        transcript = open_entry(session)
        WS.start_responder(session)
        S.calibrate(session, "你好，我是一条普通消息 👋", INTERVAL_MS)
        for step in steps():
            before = len(entry_lines(transcript))
            S.send_message(session, step.message)
            S.wait_until(lambda: len(entry_lines(transcript)) > before, 30, f"the reply to {step.message[:30]!r}")
            # A few more passes: a second answer would show by now.
            time.sleep(4 * INTERVAL_MS / 1000 + 0.5)
            sent = entry_lines(transcript)[before:]
            results.check(sent == step.replies, f"GTK3 entry, reply to {step.message[:30]!r}: {step.why}, once",
                          f"  expected {C.show(step.replies)}\n  sent     {C.show(sent)}")
        WS.screenshot(session, "gtk")
        W.grim(session.sway, session.out_dir / "gtk-desktop.png")
        results.check(session.stderr.text() == "", "nothing on standard error",
                      f"  stderr {C.show(session.stderr.text())}")
        results.check(session.tessuvo.poll() is None, "the responder still runs")


def main():
    args = H.linux_options(__doc__, "wayland-gtk").parse_args()
    results = H.Results()
    run(args, results)
    print(f"logs and screenshots: {args.out_dir}")
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
