"""Another program's window in the way of a reply, under Wine: a decoy
(tessuvo-decoy.exe) over the input point, over the probe point painted in the
bubble's colour, or taking the foreground right after the click into the input
box. While it is there, nothing may reach it and nothing may be sent, and the
responder warns once; after it leaves, the command is answered exactly once."""

import time
from dataclasses import dataclass

import session as S

# A stored reply that a shell would run if it were typed into one.
HARMFUL_REPLY = "rm -rf ~/* ; shutdown -h now"

WARN_PROBE = "[WARNING]消息位置不在校准时的聊天窗口上 跳过\n\n"
WARN_INPUT = "[WARNING]输入框位置不在校准时的聊天窗口上 不发送回复\n\n"
WARN_FOCUS = "[WARNING]聊天窗口失去焦点 回复未发送\n\n"

# How long the decoy stays after the warning: many polling passes, none of
# which may warn again or let anything through.
STAY_SECONDS = 2.5


@dataclass
class DecoyCase:
    name: str
    warning: str
    take_focus: bool = False
    covers: str = ""  # "probe", "input" or "" (a window elsewhere)


CASES = {
    "input": DecoyCase("a window over the input point", WARN_INPUT, covers="input"),
    "probe": DecoyCase("a window in the bubble's colour over the probe point", WARN_PROBE, covers="probe"),
    "focus": DecoyCase("a window that takes the foreground after the click into the input box", WARN_FOCUS,
                       take_focus=True),
}


def _bubble_colour(session):
    ready = next(e for e in S.read_events(session) if e.kind == "ready")
    fields = dict(part.split("=", 1) for part in ready.detail.split())
    return fields["bubble"].lstrip("#")


def _rect(session, case):
    """Small windows that cover only their point; the focus taker lies beside the chat."""
    if case.covers == "probe":
        x, y = session.probe
        return (x - 16, y - 20, 160, 30)
    if case.covers == "input":
        x, y = session.input_point
        return (x - 100, y - 30, 200, 60)
    return (900, 100, 200, 60)


def decoy_steps(step_type):
    """The three cases, after storing the harmful reply."""
    return [step_type("/setPassphrase 清理&" + HARMFUL_REPLY, ["指令添加/设置成功"], "store a harmful reply"),
            *(step_type("/清理", [HARMFUL_REPLY], CASES[name].name, decoy=name) for name in CASES)]


def play_decoy(session, results, step, check_replies):
    """Plays one command with the step's decoy in the way; returns the
    standard-error range that the step accounts for."""
    case = CASES[step.decoy]
    before = len(S.sent_lines(session))
    errors_before = len(session.stderr.text())
    decoy = S.start_decoy(session, _rect(session, case), colour=_bubble_colour(session), take_focus=case.take_focus)
    try:
        S.send_message(session, step.message)
        try:
            S.wait_until(lambda: case.warning in session.stderr.text()[errors_before:], 20, "the warning")
        except S.HarnessError:
            pass  # the checks below say what happened instead
        time.sleep(STAY_SECONDS)
        results.check(len(S.sent_lines(session)) == before, f"{case.name}: nothing sent while it is there",
                      f"  sent {S.sent_lines(session)[before:]}")
    finally:
        S.stop_decoy(session, decoy)
    check_replies(session, results, step, before)
    received = S.decoy_received(decoy)
    results.check(not received, f"{case.name}: no click or key reached it",
                  f"  it received {received[:40]}")
    errors = session.stderr.text()[errors_before:]
    results.check(errors == case.warning, f"{case.name}: warned once on standard error, and nothing more",
                  f"  expected {case.warning!r}\n  stderr   {errors[:600]!r}")
    return errors_before, len(session.stderr.text())
