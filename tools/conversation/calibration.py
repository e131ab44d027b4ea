"""The operator's side of the responder's console: the calibration dialogue
answered as an operator would, up to the start of the cycle.
"""

from chat_files import send_message
from child_processes import wait_for_text
from x_display import move_pointer


def write_stdin(session, text):
    session.tessuvo.stdin.write(text.encode("utf-8"))
    session.tessuvo.stdin.flush()


def calibrate(session, first_message, interval_ms):
    """Answers the dialogue as an operator would; returns the stdout offset where the cycle begins."""
    return start_cycle(session, calibrate_until_interval(session, first_message), interval_ms)


def calibrate_until_interval(session, first_message):
    """The dialogue up to the interval question, which start_cycle() answers;
    the stdout offset after that question. Two responders on one desktop each
    take the pointer through their calibration in turn, then both start. (The
    last question takes any key, and read from a pipe it takes the line break
    left after the interval: the interval is what starts the cycle.)"""
    out = session.stdout
    at = wait_for_text(out, "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n", 0, timeout=120)
    send_message(session, first_message)
    write_stdin(session, "\n")
    at = wait_for_text(out, "[INFO]10s后将记录鼠标位置\n", at)
    move_pointer(session, *session.probe)
    at = wait_for_text(out, "[INFO]请不要移动页面 3s后将记录位置颜色\n", at, timeout=20)
    at = wait_for_text(out, "[INFO]5s后将记录鼠标位置\n", at, timeout=20)
    move_pointer(session, *session.input_point)
    return wait_for_text(out, "请输入循环间隔时间（单位：ms 建议1000）：", at, timeout=20)


def start_cycle(session, at, interval_ms):
    """Answers the interval question and the last one; the stdout offset where the cycle begins."""
    write_stdin(session, f"{interval_ms}\n")
    at = wait_for_text(session.stdout, "准备好后按任意键正式运行机器人\n", at)
    write_stdin(session, "\n")
    return wait_for_text(session.stdout, "[INFO]进入主函数\n\n", at)
