#!/usr/bin/env python3
"""The Linux conversation with a Chinese input method in the chat client's
key path: fcitx5 with Pinyin, then ibus with ibus-libpinyin, each on a
private session bus, with the chat page in Chromium. For each:

- "nihao" and a space must send 你好, so that the input method is proven to
  be in Chromium's key path (the run cannot pass without it);
- Pinyin is switched on in the input box and the whole conversation is
  played (the 500-character mixed reply, the list, CJK, emoji, and a
  plain-ASCII value);
- a shorter round is played in English mode;
- the input method's state is the same after each round as before it.

    input_method_test.py [--binary build/linux/tessuvo] [--out-dir DIR] [--only fcitx5|ibus] [--live]

Ends with "N passed, N failed"; the exit status is non-zero when a check failed.
"""

import sys
import time
from pathlib import Path
from types import SimpleNamespace

import input_methods as IM
import linux_conversation_test
import linux_session as L

import conversation_test  # noqa: E402 - found through linux_session's path
import expected as E  # noqa: E402
import harness_frame as H  # noqa: E402

S = L.S
ASCII_VALUE = "hello world 123"
full_conversation, short_conversation = conversation_test.full_conversation, conversation_test.short_conversation


def ascii_steps():
    """What Pinyin would take for syllables: a reply of plain ASCII words."""
    Step = conversation_test.Step
    return [Step(f"/setPassphrase ascii&{ASCII_VALUE}", [E.SET_OK], "set a plain-ASCII value"),
            Step("/ascii", [ASCII_VALUE], "plain-ASCII reply arrives as written, not as Pinyin candidates")]


def with_ascii_steps(conversation):
    return lambda *args, **kwargs: conversation(*args, **kwargs) + ascii_steps()


def desktop_for(binary, kind, mode, record):
    """The conversation test's view of the desktop, with the input method in
    `mode` ("pinyin" or "english") and its state recorded before and after."""
    def open_desktop(session):
        IM.open_page_with(session, kind)
        record["ready seconds"] = session.im_ready_seconds
        IM.switch_to_pinyin(session)
        record["probe"] = IM.prove_key_path(session)
        if record["probe"] != "你好":
            raise S.HarnessError(f"{kind}: 'nihao' and a space sent {record['probe']!r}, not 你好: "
                                 "the input method is not in Chromium's key path")
        if mode == "english":
            IM.switch_to_english(session)
        record["before"] = IM.im_state(session)
        L.start_responder(session)

    def stop_session(session):
        try:
            if session.tessuvo is not None and session.chromium is not None:
                record["after"] = IM.im_state(session)
        except (S.HarnessError, OSError) as error:
            record["after"] = f"unreadable: {error}"
        finally:
            L.stop_session(session)

    return SimpleNamespace(
        new_session=lambda build_dir, out_dir, echo=False: L.new_session(binary, out_dir, echo=echo),
        open_desktop=open_desktop, screenshot=L.screenshot, stop_session=stop_session)


def play(args, kind, mode, short):
    record = {}
    round_args = SimpleNamespace(build_dir=args.build_dir, live=args.live, short=short,
                                 out_dir=str(Path(args.out_dir) / f"{kind}-{mode}"))
    name = f"with {kind} in {mode} mode"
    print(f"\n--- {name} ({'short round' if short else 'whole conversation'}) ---", flush=True)
    started = time.monotonic()
    results = conversation_test.run(round_args, desktop_for(args.binary, kind, mode, record), name,
                                    long_value=E.typing_test_text())
    results.check(record.get("probe") == "你好", f"{kind}: 'nihao' and a space send 你好 (the input method is "
                  "in the key path)", f"  sent {record.get('probe')!r}")
    results.check("before" in record and record.get("before") == record.get("after"),
                  f"{kind}: the input method's state is the same after the round as before it",
                  f"  before {record.get('before')!r}, after {record.get('after')!r}")
    print(f"{kind} ready on the bus in {record.get('ready seconds', 0):.1f} s; round took "
          f"{time.monotonic() - started:.0f} s; state {record.get('before')!r}", flush=True)
    return results


def main():
    parser = H.linux_options(__doc__, "linux-conversation-input-methods")
    parser.add_argument("--only", choices=["fcitx5", "ibus"])
    args = parser.parse_args()
    args.binary = Path(args.binary).resolve()
    args.build_dir = str(args.binary.parent)
    conversation_test.INTERVAL_MS = linux_conversation_test.INTERVAL_MS
    conversation_test.full_conversation = with_ascii_steps(full_conversation)
    conversation_test.short_conversation = with_ascii_steps(short_conversation)
    total = H.Results()
    for kind in [args.only] if args.only else ["fcitx5", "ibus"]:
        for mode, short in (("pinyin", False), ("english", True)):
            results = play(args, kind, mode, short)
            total.passed, total.failed = total.passed + results.passed, total.failed + results.failed
    return H.summary(total)


if __name__ == "__main__":
    sys.exit(main())
