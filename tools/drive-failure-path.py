#!/usr/bin/env python3
"""Runs the Linux edition (normally the installed /usr/bin/tessuvo) with its
standard input a pipe, answers each step of the start-up dialogue after its
prompt, enters a non-integer interval and checks the failure path: exit status
3 and both streams exactly as the program must write them.

    drive-failure-path.py PROGRAM        (DISPLAY must name an X server)

Exits 0, silently, when the run was exact; prints both streams and the first
difference otherwise.
"""
import os
import subprocess
import sys
import threading
import time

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
EXPECTED_STDERR = "[ERROR]输入的不是有效整数\n\n[ERROR]程序错误结束 退出码：3 请参阅官方文档"


class Failure(Exception):
    pass


class Run:
    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.streams = {"out": bytearray(), "err": bytearray()}
        self.lock = threading.Lock()
        self.readers = [threading.Thread(target=self._pump, args=(pipe, self.streams[name]), daemon=True)
                        for name, pipe in (("out", self.process.stdout), ("err", self.process.stderr))]
        for reader in self.readers:
            reader.start()

    def _pump(self, pipe, buffer):
        while chunk := os.read(pipe.fileno(), 4096):
            with self.lock:
                buffer.extend(chunk)

    def text(self, name):
        with self.lock:
            return self.streams[name].decode("utf-8", "replace")

    def wait_for(self, fragment, timeout):
        deadline = time.monotonic() + timeout
        while fragment not in self.text("out"):
            if self.process.poll() is not None:
                time.sleep(0.2)  # let the readers drain the pipes
                if fragment in self.text("out"):
                    return
                raise Failure(f"the program ended (status {self.process.returncode}) before {fragment!r}")
            if time.monotonic() > deadline:
                raise Failure(f"no {fragment!r} within {timeout} s")
            time.sleep(0.05)

    def type(self, text):
        try:
            self.process.stdin.write(text.encode())
            self.process.stdin.flush()
        except BrokenPipeError:
            pass  # the program has stopped reading; its streams tell the rest

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=30)
        for reader in self.readers:
            reader.join(timeout=5)


def first_difference(name, actual, expected):
    at = next((i for i, (a, b) in enumerate(zip(actual, expected)) if a != b), min(len(actual), len(expected)))
    return f"{name} differs at character {at}: {actual[at:at + 60]!r} instead of {expected[at:at + 60]!r}"


def failure_path(run):
    run.wait_for("请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n", 30)
    run.type("\n")
    run.wait_for(INTERVAL_PROMPT, 40)  # three countdowns: 18 s
    run.type("abc\n")
    run.wait_for(FAILURE_PROMPT, 20)
    run.type("\n")
    try:
        status = run.process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("no exit after the key press")
    run.stop()
    problems = []
    if status != 3:
        problems.append(f"exit status {status}, expected 3")
    for name, expected in (("standard output", EXPECTED_STDOUT), ("standard error", EXPECTED_STDERR)):
        actual = run.text("out" if name == "standard output" else "err")
        if actual != expected:
            problems.append(first_difference(name, actual, expected))
    if problems:
        raise Failure("; ".join(problems))


def main():
    run = Run(sys.argv[1])
    try:
        failure_path(run)
    except Failure as failure:
        run.stop()
        print("--- standard output ---\n" + run.text("out"))
        print("--- standard error ---\n" + run.text("err"))
        print(f"FAILED: {failure}")
        return 1
    finally:
        run.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
