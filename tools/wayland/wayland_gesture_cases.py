#!/usr/bin/env python3
"""The X11 edition's gesture cases (tools/linux-chat/gesture_cases.py: Enter
that only breaks the line, a paste the input box refuses, a copy that lands
late) against the chat page in Chromium natively on headless sway.

    wayland_gesture_cases.py [--binary build/linux/tessuvo] [--out-dir build/wayland-gestures] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys

import wayland_session as WS

gesture_cases = WS.linux_chat_module("gesture_cases")
gesture_cases.L = WS.linux_session_view()

if __name__ == "__main__":
    if "--out-dir" not in sys.argv:
        sys.argv += ["--out-dir", str(WS.ROOT / "build" / "wayland-gestures")]
    sys.exit(gesture_cases.main())
