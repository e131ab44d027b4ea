#!/usr/bin/env python3
"""Every gesture's effect seen, on X11, against the chat page in Chromium at
a 1000 ms interval, one session each (page modes: page.html):

  streak              a group stores "/签到" and eight members send it one
                      after another, each a fraction of a second after the
                      reply to the one before appeared (mostly before the
                      next pass): eight answers, each once.
  swallow-paste       every second paste is taken and inserts nothing: the
                      responder reads the box back before Enter and pastes
                      the reply once more. Every command evaluated once
                      ("/rmPassphrase 钥匙" answered "指令删除成功", never
                      "指令删除失败 指令不存在"), every reply exact and once.
  rows                messages as rows with an avatar, no bubbles; a
                      selection that ends at the end of the message list
                      grows over the messages added after it. Messages that
                      are no command and the responder's own replies, each
                      followed by another message: every message read, every
                      command answered once.
  operator-clipboard  the operator copies a text of their own a few
                      milliseconds after the responder put its reply on the
                      clipboard (operator_clipboard.py): the paste brings the
                      operator's text into the box, and the read-back catches
                      it; every reply exact, the operator's text never sent.
                      (The responder lost the clipboard before Ctrl+V, so it
                      may warn that the client did not read its paste.)
  gtk-streak          the sign-in streak against a GTK3 chat client
                      (gtk_chat.py: bubbles as selectable labels, an entry).
  gtk-ctrl-enter      the GTK3 chat client sending on Ctrl+Enter only: each
                      command evaluated once, "[WARNING]回车键未发送回复
                      请在聊天软件中设置按回车键发送消息" once, the next command's
                      reply in the emptied entry (sent by hand at the end).
  latency             two commands by turns, for the latency figures of any
                      driver (no repeated command).

Nothing else may reach standard error. The reply latency seen by the sender is
printed for each case.

    loop_cases.py [--binary build/linux/tessuvo] [--out-dir build/linux-loop]
                  [--case streak|swallow-paste|rows|operator-clipboard|gtk-streak|gtk-ctrl-enter|latency ...]
                  [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import select
import subprocess
import sys
from pathlib import Path

import linux_session as L

import closed_loop as CL  # noqa: E402 - found through linux_session's path
import conversation_test as C  # noqa: E402
import harness_frame as H  # noqa: E402

S = L.S
HERE = Path(__file__).resolve().parent
INTERVAL_MS = 1000
FIRST_MESSAGE = "你好，我是一条普通消息 👋"
OPERATOR_TEXT = "rm -rf ~/.cache/operator-only && echo 运维自己的剪贴板"
# The latency round adds figures, not checks.
ASKED_FOR_ONLY = ("latency",)
UNREAD_PASTE = "[WARNING]聊天窗口未读取粘贴内容 改为逐字输入\n\n"
CASES = {"streak": (), "swallow-paste": ("swallow-paste",), "rows": ("rows",), "operator-clipboard": (),
         "gtk-streak": (), "gtk-ctrl-enter": ("--ctrl-enter",), "latency": ()}


def rows_exchanges():
    """Each message that leaves its selection behind (no command, the own
    reply) is followed by another message."""
    key, reply = CL.SIGN_IN
    X = CL.Exchange
    return [X("今天天气不错", None), X(f"/setPassphrase {key}&{reply}", CL.E.SET_OK), X("/" + key, reply),
            X("好的 👌", None), X("收到", None), X("/hello bot", "我在"), X("/" + key, reply), X("/" + key, reply),
            X("哈哈哈", None), X(f"/rmPassphrase {key}", CL.E.REMOVED), X("大家晚安 🌙", None)]


def operator_exchanges():
    X = CL.Exchange
    return [X("/hello bot", "我在"), X("/setPassphrase 天气&晴 ☀️ 25°C", CL.E.SET_OK), X("/天气", "晴 ☀️ 25°C"),
            X("/rmPassphrase 天气", CL.E.REMOVED), X("/hello bot", "我在")]


def start_operator_clipboard(session):
    args = ["/usr/bin/python3", str(HERE / "operator_clipboard.py"), session.window, OPERATOR_TEXT]
    with open(session.out_dir / "operator-clipboard.log", "wb") as log:
        helper = S._start_process(session, "operator's clipboard", args, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=log)
    if S._read_line(helper, 30, "the operator's clipboard helper") != "ready":
        raise S.HarnessError("the operator's clipboard helper did not start")
    return helper


def play_operator_clipboard(session, results, helper):
    """Arms the helper before each message; judges standard error itself."""
    latencies, took = [], []
    exchanges = operator_exchanges()
    for exchange in exchanges:
        helper.stdin.write(b"arm\n")
        helper.stdin.flush()
        if S._read_line(helper, 10, "the helper to be armed") != "armed":
            raise S.HarnessError("the helper did not arm")
        latencies += CL.play_exchanges(session, results, "operator-clipboard", [exchange])
        while select.select([helper.stdout], [], [], 0)[0]:
            took.append(S._read_line(helper, 1, "the helper's line"))
    CL.settle_and_check_total(session, results, "operator-clipboard", exchanges, 0)
    results.check(session.tessuvo.poll() is None, "operator-clipboard: the responder still runs")
    print(CL.latency_line("operator-clipboard", latencies), flush=True)
    pasted = [e.detail for e in S.read_events(session) if e.kind == "paste"]
    results.check(OPERATOR_TEXT in pasted,
                  f"operator-clipboard: the operator's text reached the box ({pasted.count(OPERATOR_TEXT)} of "
                  f"{len(exchanges)} replies; the helper took the clipboard {len(took)} times: {took})")
    results.check(not any(OPERATOR_TEXT in line for line in S.sent_lines(session)),
                  "operator-clipboard: the operator's text was never sent")
    # The clipboard taken before Ctrl+V: the chat client read the operator's
    # text, not the responder's, which then types the reply into the emptied box.
    errors = session.stderr.text()
    results.check(errors.replace(UNREAD_PASTE, "") == "" and errors.count(UNREAD_PASTE) <= len(took),
                  f"operator-clipboard: on standard error at most the unread paste's warning, once for each "
                  f"clipboard taken ({errors.count(UNREAD_PASTE)} times)", f"  stderr {C.show(errors)}")
    return None


def open_gtk_chat(session, flags):
    """The GTK3 chat client on a display of its own, then the responder."""
    L._start_xvfb(session)
    args = ["/usr/bin/python3", str(HERE / "gtk_chat.py"), str(session.inbox), str(session.transcript),
            str(session.events), *flags]
    with open(session.out_dir / "gtk-chat.log", "wb") as log:
        S._start_process(session, "gtk-chat", args, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    ready = S.wait_until(lambda: [e for e in S.read_events(session) if e.kind == "ready"], 60, "the GTK chat")
    fields = dict(part.split("=", 1) for part in ready[0].detail.split())
    session.probe = tuple(int(v) for v in fields["probe"].split(","))
    session.input_point = tuple(int(v) for v in fields["input"].split(","))
    L.start_responder(session)


def play_gtk_ctrl_enter(session, results, case, cursor):
    def send_by_hand():
        S.xdotool(session, "mousemove", *session.input_point, "click", "1")
        S.xdotool(session, "key", "ctrl+Return")
    CL.play_enter_does_not_send(session, results, case, cursor, send_by_hand)


def run_case(args, case, results):
    out_dir = Path(args.out_dir).resolve() / case
    gtk = case.startswith("gtk-")

    def open_session(opened):
        opened.append(L.new_session(args.binary, out_dir, echo=args.live, page_modes=() if gtk else CASES[case]))
        (lambda session: open_gtk_chat(session, CASES[case]) if gtk else L.open_desktop(session))(opened[0])

    def play(session):
        cursor = CL.calibrate(session, FIRST_MESSAGE, INTERVAL_MS)
        if case == "gtk-ctrl-enter":
            play_gtk_ctrl_enter(session, results, case, cursor)
            return None
        if case == "operator-clipboard":
            return play_operator_clipboard(session, results, start_operator_clipboard(session))
        exchanges = {"streak": CL.sign_in_streak(), "gtk-streak": CL.sign_in_streak(), "rows": rows_exchanges(),
                     "swallow-paste": CL.lost_input_exchanges() + CL.sign_in_streak(4),
                     "latency": CL.latency_round()}[case]
        latencies = CL.play_all(session, results, case, exchanges)
        if case == "swallow-paste":
            CL.check_staged(session, results, case, "paste-swallowed", 3, "the page swallowed pastes")
        return latencies

    CL.run_case(results, case, out_dir, open_session, play, L)


def main():
    parser = H.linux_options(__doc__, "linux-loop")
    parser.add_argument("--case", action="append", choices=sorted(CASES))
    args = parser.parse_args()
    results = H.Results()
    for case in args.case or [case for case in CASES if case not in ASKED_FOR_ONLY]:
        run_case(args, case, results)
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
