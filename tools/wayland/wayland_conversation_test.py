#!/usr/bin/env python3
"""End-to-end conversation of the Wayland edition: build/linux/tessuvo answers
the chat page in Chromium on a private headless sway desktop, calibrated as an
operator would. The cases and the checks are the X11 edition's (the Windows
edition's conversation with the 500-character typing test text, the message
over five lines, the page modes), only the desktop differs.

    wayland_conversation_test.py [--binary build/linux/tessuvo] [--out-dir DIR]
                                 [--modes LIST] [--scale 2] [--xwayland-client] [--short] [--live]

--modes makes the page as hard as real clients (a comma list of slow-copy,
hover, plain, drop-paste; see tools/linux-chat/page.html); --scale 2 gives the
output a scale of 2 (the page and every coordinate are then in logical
pixels); --xwayland-client runs the chat page's Chromium under sway's XWayland
(--ozone-platform=x11) on the same desktop; --short plays a few messages only;
--live copies the responder's console to ours as it arrives. Ends with "N
passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
from pathlib import Path

import wayland_session as WS

import conversation_test  # noqa: E402 - found through wayland_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402
import linux_conversation_test as LC  # noqa: E402


def desktop_for(binary, page_modes, scale, client):
    desktop = WS.desktop_for(binary, page_modes=page_modes, scale=scale, client=client)
    if "plain" in page_modes:
        desktop.play_command, desktop.play_plain = LC.play_command_in_plain_view, LC.play_plain_in_plain_view
    return desktop


def main():
    # The default folder follows the options: see below.
    parser = H.linux_options(__doc__, None)
    parser.add_argument("--modes", default="")
    parser.add_argument("--scale", type=int, default=1, choices=(1, 2))
    parser.add_argument("--xwayland-client", action="store_true")
    parser.add_argument("--short", action="store_true")
    args = parser.parse_args()
    page_modes = tuple(m for m in args.modes.split(",") if m)
    unknown = [m for m in page_modes if m not in LC.PAGE_MODES]
    if unknown:
        parser.error(f"unknown page mode(s) {', '.join(unknown)}; known: {', '.join(LC.PAGE_MODES)}")
    client = "x11" if args.xwayland_client else "wayland"
    binary = Path(args.binary).resolve()
    # The help reply's address comes from the binary's build tree.
    args.build_dir = str(binary.parent)
    if args.out_dir is None:
        parts = ["wayland-conversation", *page_modes, *(["scale2"] if args.scale == 2 else []),
                 *(["xwayland-client"] if args.xwayland_client else [])]
        args.out_dir = str(WS.ROOT / "build" / "-".join(parts))
    name = "on headless sway" + (", the page under XWayland" if args.xwayland_client else ", the page native")
    name += ", output scale 2" if args.scale == 2 else ""
    name += "".join(f", {m}" for m in page_modes)
    conversation_test.INTERVAL_MS = LC.INTERVAL_MS
    results = conversation_test.run(args, desktop_for(binary, page_modes, args.scale, client), name,
                                    long_value=E.typing_test_text(), extra_steps=LC.extra_steps(page_modes))
    return H.summary(results)


if __name__ == "__main__":
    sys.exit(main())
