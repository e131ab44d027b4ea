#!/usr/bin/env python3
"""The X11 edition on a Wayland desktop with the chat in a native Wayland
window: build/linux/tessuvo-x11 (what the tessuvo command runs where the
compositor lacks what the Wayland edition needs, as GNOME and KDE do) runs on
sway's XWayland display with WAYLAND_DISPLAY set, as on every Wayland
session; the operator rests the mouse on the probe point of the chat page in
a native Chromium, and the responder, which can read no colour there, must
say that the window is out of its reach and how to cure it, never tell the
operator to move the mouse, and run the probe step again.

    out_of_reach_test.py [--binary build/linux/tessuvo-x11] [--out-dir DIR] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
from pathlib import Path

import wayland_session as WS

import conversation_test  # noqa: E402 - found through wayland_session's path
import harness_frame as H  # noqa: E402
import session as S  # noqa: E402

OUT_OF_REACH = ("[ERROR]该位置是Wayland原生窗口 本程序无法读取或操作 请让聊天软件在XWayland下运行"
                "（如Chromium或Electron应用加启动参数 --ozone-platform=x11）后重新校准\n\n")
MOUSE_LINE = "请重新放置鼠标"
PROBE_STEP = "[INFO]10s后将记录鼠标位置\n"


def play(session, results):
    out = session.stdout
    at = S.wait_for_text(out, "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n", 0, timeout=120)
    S.send_message(session, "你好，我是一条普通消息 👋")
    S.write_stdin(session, "\n")
    at = S.wait_for_text(out, PROBE_STEP, at)
    S.move_pointer(session, *session.probe)
    at = S.wait_for_text(out, "[INFO]请不要移动页面 3s后将记录位置颜色\n", at, timeout=20)
    S.wait_for_text(session.stderr, OUT_OF_REACH, 0, timeout=20)
    # The probe step begins again, and fails the same way.
    at = S.wait_for_text(out, PROBE_STEP, at, timeout=10)
    S.wait_for_text(session.stderr, OUT_OF_REACH * 2, 0, timeout=30)
    S.wait_until(lambda: out.text().count(PROBE_STEP) >= 3, 10, "the third probe step")
    errors = session.stderr.text()
    results.check(errors == OUT_OF_REACH * 2,
                  "each failed colour read said the window is out of reach, and nothing else on standard error",
                  f"  stderr {conversation_test.show(errors)}")
    results.check(MOUSE_LINE not in errors + out.text(), "no line about the mouse")
    results.check(out.text().count(PROBE_STEP) == 3, "the probe step began again after each",
                  f"  stdout {conversation_test.show(out.text())}")
    results.check("[INFO]位置颜色已记录" not in out.text(), "no colour was recorded")
    results.check(session.tessuvo.poll() is None, "the responder still runs, waiting for the operator")


def main():
    args = H.linux_options(__doc__, "wayland-out-of-reach", binary="tessuvo-x11").parse_args()
    results = H.Results()
    session = WS.new_session(args.binary, Path(args.out_dir).resolve(), echo=args.live, xwayland=True)
    with H.case(results, "the calibration ran as far as the second probe step", WS, screenshot=True) as played:
        played.opened(session)
        WS.open_desktop(session)
        results.check("WAYLAND_DISPLAY" in session.sway.env and session.sway.x_display,
                      f"the X11 edition runs on sway's XWayland display {session.sway.x_display}")
        play(session, results)
        WS.screenshot(session, "out-of-reach")
    print(f"logs and screenshots: {args.out_dir}")
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
