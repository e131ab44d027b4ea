#!/usr/bin/env python3
"""Runs tessuvo.exe under Wine with standard input from a pipe and answers the
dialogue step by step, each answer only after its prompt has appeared.

    drive_tessuvo.py EXE invalid-interval   a non-integer interval: exit status 3
    drive_tessuvo.py EXE valid-run          a valid run reaches the polling cycle
    drive_tessuvo.py EXE invalid-interval --dpi 120
        the same at another display scale: sets the Wine prefix's LogPixels
        (use a prefix of its own) and restarts its server first, then checks
        the reported scale as well

Exits 0 when the run behaved as expected; prints what it saw otherwise.
"""
import argparse
import functools
import os
import subprocess
import sys

from program_run import Failure, play

KEY_PROMPT = "请使用其他设备向此设备发送一条纯文本消息并按任意键继续"
INTERVAL_PROMPT = "请输入循环间隔时间（单位：ms 建议1000）："
START_PROMPT = "请务必保持QQ应用处于最顶层 可将此窗口移至角落 准备好后按任意键正式运行机器人"
FAILURE_PROMPT = "防止窗口直接退出 请按任意键继续"
ENTERED_CYCLE = "[INFO]进入主函数\r\n\r\n"
# On the bare screen every copy gesture copies nothing: no pass reads the
# clipboard. Each clicks once more on the probe to clear a selection, then
# clicks into the input box, off the message rows; the first warns.
MOVE = "[INFO]模拟鼠标移动成功\r\n\r\n"
CLICK = "[INFO]模拟点击成功\r\n\r\n"
NOTHING_COPIED = MOVE + CLICK * 3 + MOVE + CLICK + MOVE + CLICK
COPY_FAILED = "[WARNING]未能复制消息 跳过\r\n\r\n"

# Wine writes "\r\n" for "\n" in text mode. On the bare virtual screen no
# window lies under the recorded points, which calibration warns about first.
FAILURE_ERRORS = ("[WARNING]无法识别聊天窗口 回复前不做窗口检查\r\n\r\n"
                  "[ERROR]输入的不是有效整数\r\n\r\n"
                  "[ERROR]程序错误结束 退出码：3 请参阅官方文档").encode()


def dialogue_up_to_interval(run):
    run.wait_for(KEY_PROMPT, 120)
    run.type("\n")
    # Three countdowns: 18 s of real time.
    return run.wait_for(INTERVAL_PROMPT, 90)


def scale_line(dpi):
    """The start-up report of a display at `dpi` dots per inch."""
    factor = dpi / 96
    return f"您的DPI：{factor:.2f}({factor * 100:.0f}%)\r\n\r\n"


def set_display_scale(dpi):
    """Gives the prefix `dpi` as its LogPixels; Wine reads it when its server starts."""
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120)
    # Waiting for the server to end on its own saves the registry; the next
    # program starts a new server that reads it.
    subprocess.run(["wineserver", "-w"], check=True, timeout=120)
    with open(os.path.join(os.environ["WINEPREFIX"], "user.reg"), encoding="utf-8", errors="replace") as registry:
        if f'"LogPixels"=dword:{dpi:08x}' not in registry.read():
            raise Failure(f"LogPixels {dpi} did not reach the prefix's registry")


def invalid_interval(run, dpi=96):
    start = run.wait_for(KEY_PROMPT, 120)
    if scale_line(dpi) not in run.text()[:start]:
        raise Failure(f"no {scale_line(dpi)!r} before the first prompt")
    position = dialogue_up_to_interval(run)
    run.type("abc\n")
    run.wait_for(FAILURE_PROMPT, 30, position)
    run.type("\n")
    status = run.exit_status(30)
    run.stop()
    if status != 3:
        raise Failure(f"exit status {status}, expected 3")
    err = run.data("err")
    if err != FAILURE_ERRORS:
        raise Failure(f"standard error {err!r}, expected {FAILURE_ERRORS!r}")
    # "\n\n" comes before the error lines, the separator after them.
    text = run.text()
    after_prompt = text[text.find(INTERVAL_PROMPT) + len(INTERVAL_PROMPT):]
    if not after_prompt.startswith("\r\n\r\n\r\n\r\n------------------\r\n" + FAILURE_PROMPT):
        raise Failure(f"unexpected output after the prompt: {after_prompt!r}")


def valid_run(run):
    position = dialogue_up_to_interval(run)
    run.type("1000\n")
    position = run.wait_for(START_PROMPT, 30, position)
    run.type("\n")
    position = run.wait_for(ENTERED_CYCLE, 30, position)
    run.wait_for(NOTHING_COPIED * 2, 30, position)
    if run.process.poll() is not None:
        raise Failure(f"program ended with status {run.process.returncode}")
    run.stop()
    text = run.text()
    for fragment in ["TessuvoV1.0\r\n", "您的DPI：1.00(100%)\r\n\r\n",
                     "[INFO]10s后将记录鼠标位置\r\n[INFO]倒计时：10\r\n",
                     "[INFO]倒计时：1\r\n\r\n[INFO]鼠标位置已记录\r\n\r\n"]:
        if fragment not in text:
            raise Failure(f"missing {fragment!r} on standard output")
    err = run.text("err")
    if "[ERROR]输入的不是有效整数" in err:
        raise Failure("the valid interval was refused")
    if "[INFO]收到消息" in text or err.count(COPY_FAILED) != 1:
        raise Failure(f"a copy that copied nothing was read, or not warned once: standard error {err!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("exe")
    parser.add_argument("scenario", choices=["invalid-interval", "valid-run"])
    parser.add_argument("--dpi", type=int, help="the prefix's LogPixels for an invalid-interval run")
    args = parser.parse_args()
    name = args.scenario + (f" at {args.dpi} dpi" if args.dpi else "")
    if args.dpi:
        if args.scenario != "invalid-interval":
            parser.error("--dpi goes with invalid-interval")
        try:
            set_display_scale(args.dpi)
        except (Failure, subprocess.SubprocessError, OSError) as failure:
            print(f"FAILED {name}: {failure}")
            return 1
    if args.scenario == "valid-run":
        scenario = valid_run
    else:
        scenario = functools.partial(invalid_interval, dpi=args.dpi or 96)
    run, failure = play(["wine", args.exe], scenario)
    run.report()
    if failure:
        print(f"FAILED {name}: {failure}")
        return 1
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
