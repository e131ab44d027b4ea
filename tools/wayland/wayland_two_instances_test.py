#!/usr/bin/env python3
"""Two responders on one headless sway desktop: the X11 edition's two-instance
test (tools/linux-chat/two_instances_test.py: two chat pages side by side,
each with its own chat server and responder, commands arriving in both within
the same 100 ms, each chat judged for exactly its own replies) with both
pages in Chromium natively on Wayland. Sway gives the focus on click, as the
X11 run's window manager stand-in does.

    wayland_two_instances_test.py [--binary build/linux/tessuvo] [--out-dir build/wayland-two-instances]
                                  [--figures] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys

import wayland_session as WS

T = WS.linux_chat_module("two_instances_test")

S = WS.S
OUTPUT = (1680, 800)


def open_chats(binary, out_dir, names, echo):
    """The pages on one desktop and a calibrated responder on each, as the X11 run opens them."""
    chats = []
    for name in names:
        session = WS.new_session(binary, out_dir / f"chat-{name}", echo=echo, name=name,
                                 position=T.POSITIONS[name], output=OUTPUT)
        chats.append(T.Chat(name, session))
        WS.open_page(session, display_of=chats[0].session if len(chats) > 1 else None)
    for chat in chats:
        WS.start_responder(chat.session)
        S.wait_for_text(chat.session.stdout, T.FIRST_QUESTION, 0, timeout=120)
    ready = []
    for chat in chats:
        ready.append(S.calibrate_until_interval(chat.session, T.FIRST_MESSAGES[chat.name]))
        chat.messages.append(T.FIRST_MESSAGES[chat.name])
    for chat, at in zip(chats, ready):
        S.start_cycle(chat.session, at, T.INTERVAL_MS)
    return chats


T.L = WS.linux_session_view()
T.open_chats = open_chats

if __name__ == "__main__":
    if "--out-dir" not in sys.argv:
        sys.argv += ["--out-dir", str(WS.ROOT / "build" / "wayland-two-instances")]
    sys.exit(T.main())
