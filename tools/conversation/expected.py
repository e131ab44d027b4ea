"""The responder's texts as the chat and the console must show them."""

from session import CLICK, MOVE

SEED = {"hello bot": "我在"}
SET_OK = "指令添加/设置成功"
SET_REFUSED = "指令添加/设置失败 输入不合法"
REMOVED = "指令删除成功"
REMOVE_MISSING = "指令删除失败 指令不存在"
REMOVE_REFUSED = "指令删除失败 输入不合法"
UNKNOWN = "不存在的指令"
PLEASE_WAIT = "请稍后..."
PLACEHOLDER = "顶替"


def help_reply(docs_url):
    return ("我是由Quorvane开发的QQ机器人，请使用 /passphraseList 指令获取所有指令列表。详细内容请参阅"
            + docs_url + "。")


def list_reply(library):
    text = (f"当前存在{len(library) + 4}个指令▣\n\n"
            "◈指令：help 作用：输出Bot说明\n"
            "◈指令：setPassphrase 作用：添加/设置指令\n"
            "◈指令：rmPassphrase 作用：删除指令\n"
            "◈指令：passphraseList 作用：输出指令列表")
    for key in sorted(library, key=lambda k: k.encode("utf-8")):
        text += f"\n◈指令：{key} 作用：输出\"{library[key]}\""
    return text


def copy_lines(message):
    """The console of the copy gesture and the read of one message."""
    return MOVE + CLICK * 3 + f"[INFO]收到消息：{message}\n"


# A pass that types nothing after its copy gesture ends with a click into the
# input box: the pointer leaves the bubble, so that a hover colour never hides
# the probe, and the click clears the message's selection.
POINTER_OFF_BUBBLE = MOVE + CLICK


def skip_pass(message):
    return copy_lines(message) + "[INFO]消息首位非'/' 该消息非指令消息 跳过\n\n" + POINTER_OFF_BUBBLE


def command_pass(message, interim_line=False):
    text = (copy_lines(message) + "[INFO]消息首位为'/' 该消息为指令消息\n"
            + f"[INFO]指令内容：{message[1:]}\n" + "[INFO]根据指令库自动回复\n\n")
    if interim_line:
        text += MOVE + CLICK
    return text + MOVE + CLICK


# A copy gesture that left the clipboard unchanged: warned once while it
# lasts; the placeholder is written, nothing is read, and one click on the
# probe clears the selection before the click into the input box.
COPY_FAILED = "[WARNING]未能复制消息 跳过\n\n"
PLACEHOLDER_WRITE_FAILED = "[WARNING]文本复制失败\n\n"


def nothing_copied_pass():
    return MOVE + CLICK * 3 + MOVE + CLICK + POINTER_OFF_BUBBLE


# What a pass prints on standard error when another program holds the
# clipboard. Mostly the window's own copy fails: the placeholder write fails
# (and the first such pass warns that nothing was copied). Held just between
# the window's copy and the read: the write fails, then the read.
BUSY_PASS_ERRORS = PLACEHOLDER_WRITE_FAILED
BUSY_READ_ERRORS = PLACEHOLDER_WRITE_FAILED + "[ERROR]无法打开剪贴板\n\n"


def busy_pass():
    """The console of a pass that found the clipboard busy when the window
    copied: nothing read."""
    return nothing_copied_pass()


def busy_read_pass():
    """The console of a pass that found the clipboard busy at its read."""
    return MOVE + CLICK * 3 + POINTER_OFF_BUBBLE


def busy_errors(errors):
    """The number of busy passes that `errors` (standard error) shows, or None
    when it holds anything else: each a failed write, perhaps with the failed
    read, and the copy warning at most once per run of them."""
    rest = errors.replace(COPY_FAILED, "")
    count = rest.count(PLACEHOLDER_WRITE_FAILED)
    if rest.replace(BUSY_READ_ERRORS, "").replace(PLACEHOLDER_WRITE_FAILED, "") != "":
        return None
    return count


def busy_passes(console):
    """How many passes of the console copied nothing or found the clipboard
    busy at the read: their copy gesture is followed at once by a move."""
    gesture = MOVE + CLICK * 3
    count, at = 0, console.find(gesture)
    while at >= 0:
        count += console.startswith(MOVE, at + len(gesture))
        at = console.find(gesture, at + len(gesture))
    return count


def mixed_text(length):
    """`length` code points of Chinese, ASCII and emoji (some outside the BMP)."""
    pattern = "中文回复ABC 😀汉字xyz🎉测试123😺，混合Text✨"
    return (pattern * (length // len(pattern) + 1))[:length]


def typing_test_text():
    """500 code points of Chinese, ASCII, accented Latin capitals and 38 emoji
    outside the BMP: the text that shows whether typing arrives exactly."""
    words = "中文回复ABC 汉字xyz ÀÉÎÕÜ测试123，混合Text ÇÑØ你好世界 ok"
    emoji = "😀🎉😺👍🚀🌞🍜🐼💡🔥🎈🧩🦊🌈🍉📦🎵🛠️"
    emoji = [c for c in emoji if ord(c) > 0xFFFF]
    text, used = [], 0
    for i in range(38):
        # 12 characters of words, then one emoji: 38 * 13 = 494, and 6 more words.
        text.extend(words[(used + k) % len(words)] for k in range(12))
        used += 12
        text.append(emoji[i % len(emoji)])
    text.extend(words[(used + k) % len(words)] for k in range(6))
    return "".join(text)
