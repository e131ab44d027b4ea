#!/usr/bin/env python3
"""Desktops as operators run them, on X11 against the chat page in Chromium:

  window manager  Openbox manages the page; after a first command is
                  answered, `openbox --replace` puts a new Openbox in its
                  place (every window gets a new frame). The next command must
                  be answered, with nothing on standard error.
  lasting refusal then an xterm in the bubble's colour stands over the probe
                  point for 65 s: standard error must hold the guard's warning
                  once and the one-minute reminder once, nothing may be sent,
                  and once the xterm has gone the command is answered once.
  compositor      a calibration with picom (xrender backend, no vsync)
                  running: the advice line follows the colour line.

    desktop_cases.py [--binary build/linux/tessuvo] [--out-dir DIR] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import subprocess
import sys
import time
from pathlib import Path

import decoy_cases as D
import linux_session as L

import conversation_test  # noqa: E402 - found through linux_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402
import session as S  # noqa: E402

INTERVAL_MS = 1000
PROBE_WARNING = "[WARNING]消息位置不在校准时的聊天窗口上 跳过\n\n"
REMINDER = "[WARNING]聊天窗口已变化或被遮挡 持续60秒 如已移动或重新打开聊天窗口 请重新启动本程序校准\n\n"
COLOUR_LINE = "[INFO]位置颜色已记录\n\n"
COMPOSITOR_LINE = "[INFO]检测到窗口合成器 请关闭其对非活动窗口的变暗或透明效果 否则消息位置的颜色会随焦点变化\n\n"
REFUSAL_SECONDS = 65
FIRST_MESSAGE = "你好，我是一条普通消息 👋"


def supporting_wm(session):
    """The window that the running window manager names on the root, or ""."""
    result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=session.env,
                            capture_output=True, timeout=10)
    text = result.stdout.decode("ascii", "replace")
    return text.split("#", 1)[1].strip() if "window id #" in text else ""


def start_openbox(session, replace=False):
    before = supporting_wm(session)
    args = ["openbox", "--sm-disable"] + (["--replace"] if replace else [])
    with open(session.out_dir / "openbox.log", "ab") as log:
        process = S._start_process(session, "openbox", args, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
    S.wait_until(lambda: supporting_wm(session) not in ("", before), 30, "Openbox to manage the screen")
    return process


def start_picom(session):
    with open(session.out_dir / "picom.log", "ab") as log:
        S._start_process(session, "picom", ["picom", "--backend", "xrender", "--no-vsync", "--config", "/dev/null"],
                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    # picom owns _NET_WM_CM_S0 once it composites; the responder asks the same.
    owner = ("from Xlib import display; d = display.Display(); "
             "print(d.get_selection_owner(d.intern_atom('_NET_WM_CM_S0')))")

    def composites():
        result = subprocess.run([D._python_with_xlib(), "-c", owner], env=session.env, capture_output=True,
                                timeout=10)
        return result.stdout.strip() not in (b"", b"0")
    S.wait_until(composites, 30, "picom to own _NET_WM_CM_S0")


def command_answered(session, results, message, replies, why):
    before = len(S.sent_lines(session))
    S.send_message(session, message)
    conversation_test.check_replies(session, results, conversation_test.Step(message, replies, why), before)


def start_calibrated(session, before_client):
    L.open_page(session, before_client=before_client)
    L.start_responder(session)
    cursor = S.calibrate(session, FIRST_MESSAGE, INTERVAL_MS)
    S.wait_until(lambda: session.stdout.text()[cursor:].count(E.skip_pass(FIRST_MESSAGE)) >= 2, 30,
                 "the calibration message to be skipped")


def window_manager_cases(args, results):
    with H.case(results, "window manager cases ran to their end", L) as played:
        session = played.opened(L.new_session(args.binary, Path(args.out_dir).resolve() / "openbox", echo=args.live))
        start_calibrated(session, lambda s: start_openbox(s))
        command_answered(session, results, "/hello bot", ["我在"], "answered under Openbox")
        first = supporting_wm(session)
        start_openbox(session, replace=True)
        results.check(supporting_wm(session) != first, "a new Openbox replaced the first")
        time.sleep(2)
        command_answered(session, results, "/hello bot", ["我在"], "answered after the window manager was replaced")
        results.check(session.stderr.text() == "", "nothing on standard error after the replacement",
                      f"  stderr {conversation_test.show(session.stderr.text())}")

        probe = session.probe
        # The xterm shows the bubble's colour at the probe at once: the guard refuses from then on.
        errors_before = len(session.stderr.text())
        decoy = D.start_decoy(session, "probe", probe[0] - 15, probe[1] - 40, 8, 4, session.colours["bubble"])
        if not D._covers(decoy.geometry, probe) or D.screen_pixel(session, probe) != session.colours["bubble"]:
            raise S.HarnessError(f"the xterm at {decoy.geometry} does not show the bubble's colour at {probe}")
        before = len(S.sent_lines(session))
        S.send_message(session, "/hello bot")
        time.sleep(REFUSAL_SECONDS)
        errors = session.stderr.text()[errors_before:]
        results.check(errors == PROBE_WARNING + REMINDER,
                      f"a refusal held {REFUSAL_SECONDS} s: the warning once, then the reminder once",
                      f"  stderr {conversation_test.show(errors)}")
        results.check(len(S.sent_lines(session)) == before, "nothing sent while the xterm stood over the probe")
        decoy.process.terminate()
        decoy.process.wait(timeout=10)
        S.wait_until(lambda: len(S.sent_lines(session)) > before, 30, "the reply once the xterm has gone")
        time.sleep(4 * INTERVAL_MS / 1000)
        sent = S.sent_lines(session)[before:]
        results.check(sent == ["我在"], "the command answered once after the refusal ended",
                      f"  sent {conversation_test.show(sent)}")
        results.check(session.tessuvo.poll() is None, "the responder still runs")


def compositor_case(args, results):
    with H.case(results, "compositor case ran to its end", L) as played:
        session = played.opened(L.new_session(args.binary, Path(args.out_dir).resolve() / "picom", echo=args.live))
        start_calibrated(session, start_picom)
        out = session.stdout.text()
        results.check(COLOUR_LINE + COMPOSITOR_LINE in out, "calibration under picom names the compositor",
                      f"  stdout {conversation_test.show(out[:3000])}")
        command_answered(session, results, "/hello bot", ["我在"], "answered under picom")


def main():
    args = H.linux_options(__doc__, "linux-desktops").parse_args()
    args.binary = Path(args.binary).resolve()
    results = H.Results()
    window_manager_cases(args, results)
    compositor_case(args, results)
    print(f"logs and screenshots: {args.out_dir}")
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
