#!/usr/bin/env python3
"""End-to-end conversation of the Linux edition: build/linux/tessuvo answers
the chat page in Chromium on a private Xvfb display, calibrated as an operator
would. The cases and the checks are the Windows edition's conversation test;
the 500-character reply is the typing test text (Chinese, ASCII, accented
Latin capitals, 38 emoji outside the BMP), which must arrive exactly.

    linux_conversation_test.py [--binary build/linux/tessuvo] [--out-dir DIR]
                               [--xwayland] [--short] [--live]

--xwayland runs the chat page under Xwayland in Weston, nested in Xvfb (a
Wayland desktop); --short plays a few messages only; --live copies the
responder's console to ours as it arrives. Ends with "N passed, N failed";
the exit status is non-zero when a check failed.
"""

import argparse
import signal
import sys
from pathlib import Path
from types import SimpleNamespace

import linux_session as L

import conversation_test  # noqa: E402 - found through linux_session's path
import expected as E  # noqa: E402


# Chromium counts a press within 500 ms of the last one as the next click of
# a double or triple click. At the Windows test's 100 ms interval one pass's
# first click comes 480 ms after the last pass's third: it completes that
# triple click, and the copy finds nothing selected. A longer interval keeps
# every pass's three clicks a triple click of their own.
INTERVAL_MS = 300


def desktop_for(binary, mode):
    """The conversation test's view of a Linux desktop session."""
    return SimpleNamespace(
        new_session=lambda build_dir, out_dir, echo=False: L.new_session(binary, out_dir, echo=echo, mode=mode),
        open_desktop=L.open_desktop, screenshot=L.screenshot, stop_session=L.stop_session)


def main():
    # A time limit's SIGTERM unwinds like an error, so every process is still ended.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=str(L.ROOT / "build" / "linux" / "tessuvo"))
    parser.add_argument("--out-dir", default=None)
    parser.add_argument("--xwayland", action="store_true")
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--live", action="store_true")
    args = parser.parse_args()
    mode = "xwayland" if args.xwayland else "x11"
    binary = Path(args.binary).resolve()
    # The help reply's address comes from the binary's build tree.
    args.build_dir = str(binary.parent)
    if args.out_dir is None:
        args.out_dir = str(L.ROOT / "build" / ("linux-conversation-xwayland" if args.xwayland else "linux-conversation"))
    name = "under Xwayland in Weston" if args.xwayland else "on X11"
    conversation_test.INTERVAL_MS = INTERVAL_MS
    results = conversation_test.run(args, desktop_for(binary, mode), name, long_value=E.typing_test_text())
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
