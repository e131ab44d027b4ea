#!/usr/bin/env python3
"""Replies typed into a GTK3 entry that ignores Ctrl+V (so every reply falls
back to borrowed keys) while the entry's process is stopped (SIGSTOP, then
SIGCONT) for about 1.3 s as each reply begins and for 0.3-1.5 s at random in
between. The reply goes in as the responder puts it in (the chat bench's
`type`: click, paste or typed keys, Enter). Every reply must arrive exactly
and once, none may hold the placeholder, and the only warning allowed is the
unread paste's, said once while the entry leaves every paste unread.

    gtk_stall_test.py [--binary build/linux/tessuvo] [--chat-bench PATH]
                      [--out-dir build/linux-gtk-stalls] [--replies 8]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import os
import sys
from pathlib import Path

import client_stalls
import figures_bench as F
import linux_session as L
import paste_figures as P

import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402

S = L.S
REPLY = "晴 ☀ 25°C 😀👍🏽 Grüße, 你好！"
UNREAD_PASTE = "[WARNING]聊天窗口未读取粘贴内容 改为逐字输入"


def run(args, results):
    with H.case(results, "the stalled GTK entry run ran to its end", L, screenshot=False) as played:
        out_dir = Path(args.out_dir).resolve()
        session = played.opened(L.new_session(args.binary, out_dir))
        text_file = out_dir / "reply.txt"
        text_file.write_text(REPLY, encoding="utf-8")
        entry = P.open_gtk_entry(session, None, ignore_paste=True, own_group=True)
        bench = F.ChatBench(session, args.chat_bench, text_file)
        try:
            before = len(S.sent_lines(session))
            bench.command("type", *session.input_point)  # the first one unstopped: the entry answers pings once
            first = F.wait_sent(session, before, timeout=20)
            results.check(first == REPLY, "the first reply typed exactly", f"  sent {first!r}")
            begun = [0]
            stalls = client_stalls.ClientStalls(os.getpgid(entry.pid), lambda: begun[0])
            played.before_stop.append(stalls.end)
            stalls.armed.set()
            start = len(S.sent_lines(session))
            for number in range(args.replies):
                before = len(S.sent_lines(session))
                begun[0] += 1
                bench.command("type", *session.input_point, timeout=90)
                sent = F.wait_sent(session, before, timeout=30)
                results.check(sent == REPLY, f"reply {number + 1} exact with the entry stopped now and then",
                              f"  sent {sent!r}")
            stalls.end()
            sent = S.sent_lines(session)[start:]
            results.check(len(sent) == args.replies, "each reply sent once", f"  sent {sent!r}")
            results.check(not any(E.PLACEHOLDER in line for line in sent), "no reply holds the placeholder")
        finally:
            bench.close()
        warnings = [line for line in bench.lines if line.startswith("[WARNING]") or line.startswith("[ERROR]")]
        other = [line for line in warnings if line != UNREAD_PASTE]
        results.check(other == [] and len(warnings) == 1,
                      "only the unread paste's warning, once while it lasts", f"  warnings {warnings!r}")
        print(f"entry stops: {stalls.summary()}", flush=True)


def main():
    parser = H.linux_options(__doc__, "linux-gtk-stalls", live=False, chat_bench=True)
    parser.add_argument("--replies", type=int, default=8)
    args = H.with_chat_bench(parser.parse_args())
    results = H.Results()
    run(args, results)
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
