#!/usr/bin/env python3
"""Runs the Linux edition (normally the installed /usr/bin/tessuvo) with its
standard input a pipe, answers each step of the start-up dialogue after its
prompt, enters a non-integer interval and checks the failure path: exit status
3 and both streams exactly as the program must write them.

    drive-failure-path.py PROGRAM              (DISPLAY must name an X server)
    drive-failure-path.py --wayland PROGRAM    (WAYLAND_DISPLAY names a wlroots compositor:
                                                the start-up line names the Wayland edition)

Exits 0, silently, when the run was exact; prints both streams and the first
difference otherwise.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "exe"))
from program_run import Failure, play  # noqa: E402

# The program's own key wait on a Linux console, and the line break after the
# key; a key from a pipe is one byte.
KEY_WAIT = "请按任意键继续. . .\n"
INTERVAL_PROMPT = "请输入循环间隔时间（单位：ms 建议1000）："
FAILURE_PROMPT = "防止窗口直接退出 请按任意键继续\n"


def countdown(seconds):
    return "".join(f"[INFO]倒计时：{value}\n" for value in range(seconds, 0, -1)) + "\n"


EXPECTED_STDOUT = (
    "\nTessuvoV1.0\n由Quorvane开发 保留所有权利\nCopyright (C) 2026 Quorvane. All rights reserved.\n"
    "------------------\n\n"
    "[INFO]本程序通过X11操作桌面\n\n"
    "[INFO]正在识别DPI缩放比例...\n\n"
    "您的DPI：1.00(100%)\n\n"
    "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n"
    + KEY_WAIT
    + "\n请将鼠标放在这条消息的左下角空白部分\n"
    "    ┏-------------------┓\n    |     a message     |\n    ┗-↑-----------------┛\n    这个位置\n\n"
    "[INFO]10s后将记录鼠标位置\n" + countdown(10) + "[INFO]鼠标位置已记录\n\n"
    "[INFO]请不要移动页面 3s后将记录位置颜色\n" + countdown(3) + "[INFO]位置颜色已记录\n\n"
    "请将鼠标放在输入框的任意位置\n\n"
    "[INFO]5s后将记录鼠标位置\n" + countdown(5) + "[INFO]鼠标位置已记录\n\n"
    "[INFO]信息采集成功\n请务必不要更改QQ应用的位置与布局 否则请重新运行本程序\n\n"
    + INTERVAL_PROMPT + "\n\n"
    "\n\n------------------\n" + FAILURE_PROMPT
    + KEY_WAIT
)
# On a bare Xvfb no window lies under the recorded points, which calibration
# warns about first.
EXPECTED_STDERR = ("[WARNING]无法识别聊天窗口 回复前不做窗口检查\n\n"
                   "[ERROR]输入的不是有效整数\n\n[ERROR]程序错误结束 退出码：3 请参阅官方文档")


def first_difference(name, actual, expected):
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    return f"{name} differs at character {at}: {actual[at:at + 60]!r} instead of {expected[at:at + 60]!r}"


X11_LINE = "[INFO]本程序通过X11操作桌面\n\n"
WAYLAND_LINE = "[INFO]本程序通过Wayland合成器操作桌面\n\n"


def failure_path(run):
    run.wait_for("请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n", 30)
    run.type("\n")
    run.wait_for(INTERVAL_PROMPT, 40)  # three countdowns: 18 s
    run.type("abc\n")
    run.wait_for(FAILURE_PROMPT, 20)
    run.type("\n")
    status = run.exit_status(20)
    run.stop()
    problems = []
    if status != 3:
        problems.append(f"exit status {status}, expected 3")
    expected_stdout = EXPECTED_STDOUT.replace(X11_LINE, WAYLAND_LINE) if WAYLAND else EXPECTED_STDOUT
    for name, expected in (("standard output", expected_stdout), ("standard error", EXPECTED_STDERR)):
        actual = run.text("out" if name == "standard output" else "err")
        if actual != expected:
            problems.append(first_difference(name, actual, expected))
    if problems:
        raise Failure("; ".join(problems))


WAYLAND = False


def main():
    global WAYLAND
    arguments = sys.argv[1:]
    WAYLAND = arguments[:1] == ["--wayland"]
    run, failure = play([arguments[-1]], failure_path)
    if failure:
        run.report()
        print(f"FAILED: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
