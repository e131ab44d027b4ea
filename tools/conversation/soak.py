#!/usr/bin/env python3
"""Soak: tessuvo.exe answers the demo chat window under Wine at polling
interval 0 for a number of minutes, each new message sent as soon as the last
reply has arrived. A fixed cycle of commands sets, reads, lists and removes
entries, so the library stays bounded however long the run. Every reply must
be exact and standard error must stay empty; the responder's resident memory,
and the part of it in Wine's host-side heap, is sampled once a minute.

    soak.py MINUTES [--build-dir build/windows] [--out-dir build/soak]
            [--prefix build/wineprefix-soak]

Prints the exchanges answered, the replies per minute, the memory samples and
the drift after the first minute. Exits non-zero when a reply was wrong or
missing, anything but a busy clipboard's two lines reached standard error, or
the responder stopped; the memory figure is reported against its target, not
failed on.
"""

import sys
import time
from pathlib import Path

import expected as E
import harness_frame as H
import session as S

INTERVAL_MS = 0
REPLY_TIMEOUT = 60
MEMORY_TARGET_KB = 1024


def exchange_cycle(n, docs_url):
    """One round of messages and the lines each must bring back; `n` makes the
    stored values of every round differ, so a stale or repeated reply shows."""
    weather = f"晴天 ☀️ 出门记得带伞 😀 第{n}轮"
    plain = f"value {n} with spaces & ampersand"
    return [
        (f"/setPassphrase 天气&{weather}", [E.SET_OK]),
        ("/天气", [weather]),
        (f"/setPassphrase key{n % 7}&{plain}", [E.SET_OK]),
        (f"/key{n % 7}", [plain]),
        ("/hello bot", ["我在"]),
        ("/passphraseList", [E.PLEASE_WAIT, E.list_reply({**E.SEED, "天气": weather, f"key{n % 7}": plain})]),
        ("/rmPassphrase 天气", [E.REMOVED]),
        (f"/rmPassphrase key{n % 7}", [E.REMOVED]),
        ("/天气", [E.UNKNOWN]),
        ("/help", [E.help_reply(docs_url)]),
    ]


def responder_pid(session):
    """The tessuvo.exe process as Linux sees it: Wine names it after the program."""
    wanted = f"WINEPREFIX={session.prefix}".encode()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if (entry / "comm").read_text().strip() != "tessuvo.exe":
                continue
            if wanted in (entry / "environ").read_bytes().split(b"\0"):
                return int(entry.name)
        except OSError:
            continue
    raise S.HarnessError("no tessuvo.exe process of this prefix under /proc")


def memory_kb(pid):
    """(resident memory, the part of it in the Linux process heap). Under Wine
    the latter holds the host-side allocations of Wine's own libraries, Xlib's
    among them; the program's Windows heaps are mapped elsewhere. Wine 8's X11
    driver leaves about 200 bytes there for every SetCursorPos of a thread that
    never reads its messages, as the responder's one thread never does: that
    growth is Wine's, and the split shows it apart from the program's own."""
    resident = unix_heap = None
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            resident = int(line.split()[1])
    in_heap = False
    for line in Path(f"/proc/{pid}/smaps").read_text().splitlines():
        if line.endswith("[heap]"):
            in_heap = True
        elif in_heap and line.startswith("Rss:"):
            unix_heap = int(line.split()[1])
            break
    if resident is None:
        raise S.HarnessError(f"no VmRSS for process {pid}")
    return resident, unix_heap or 0


def run(args):
    build_dir = Path(args.build_dir).resolve()
    out_dir = Path(args.out_dir).resolve()
    session = None
    failures = []
    exchanges = 0
    samples = []  # (minute, kB)
    started = None
    try:
        session = S.new_session(build_dir, out_dir, prefix=Path(args.prefix).resolve())
        url = S.docs_url(build_dir)
        S.open_desktop(session)
        first = "浸泡测试开始 🧪"
        cursor = S.calibrate(session, first, INTERVAL_MS)
        S.wait_until(lambda: E.skip_pass(first) in session.stdout.text()[cursor:], 30, "the first pass")
        pid = responder_pid(session)
        started = time.monotonic()
        end = started + args.minutes * 60
        samples.append((0, *memory_kb(pid)))
        expected_lines = len(S.sent_lines(session))
        round_number = 0
        while time.monotonic() < end and not failures:
            round_number += 1
            for message, replies in exchange_cycle(round_number, url):
                S.send_message(session, message)
                want = expected_lines + len(replies)
                S.wait_until(lambda: len(S.sent_lines(session)) >= want, REPLY_TIMEOUT,
                             f"the reply to {message[:40]!r}")
                sent = S.sent_lines(session)[expected_lines:want]
                expected_lines = want
                if sent != replies:
                    failures.append(f"exchange {exchanges + 1}, {message[:40]!r}: expected {replies!r}, sent {sent!r}")
                    break
                exchanges += 1
                minute = int((time.monotonic() - started) // 60)
                if minute > samples[-1][0] and minute <= args.minutes:
                    samples.append((minute, *memory_kb(pid)))
                    print(f"minute {minute}: {exchanges} exchanges, resident {samples[-1][1]} kB "
                          f"(Wine's host heap {samples[-1][2]} kB)", flush=True)
                if time.monotonic() >= end:
                    break
        elapsed = time.monotonic() - started
        if len(samples) == 0 or samples[-1][0] < args.minutes:
            samples.append((round(elapsed / 60, 2), *memory_kb(pid)))
        # Anything sent after the last checked reply is a reply too many.
        time.sleep(1.0)
        extra = S.sent_lines(session)[expected_lines:]
        if extra:
            failures.append(f"{len(extra)} line(s) sent after the last exchange: {extra[:3]!r}")
        # A pass may find the clipboard held by another program (the chat
        # window's own copy, Wine's clipboard handling): it must log both
        # failures, type nothing, and leave the command to the next pass.
        # A copy that copied nothing is warned and not read.
        errors = session.stderr.text()
        busy = E.busy_errors(errors)
        if busy is None:
            failures.append(f"standard error: {errors[:800]!r}")
            busy = 0
        elif E.busy_passes(session.stdout.text()) < busy:
            failures.append(f"{busy} busy passes on standard error, {E.busy_passes(session.stdout.text())} "
                            "on standard output")
        if session.tessuvo.poll() is not None:
            failures.append(f"the responder ended with status {session.tessuvo.returncode}")
        report(exchanges, elapsed, samples)
        print(f"busy clipboard      {busy} pass(es) found it held by another program, typed nothing and "
              "left the command to the next pass")
    except (S.HarnessError, OSError, ValueError) as error:
        failures.append(str(error))
        if started is not None:
            report(exchanges, time.monotonic() - started, samples)
    finally:
        if session is not None:
            if failures and session.xvfb is not None:
                S.screenshot(session, "failure")
            S.stop_session(session)
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"logs and transcript: {out_dir}")
    print("soak: every reply exact, nothing on standard error but busy passes" if not failures else "soak: FAILED")
    return 1 if failures else 0


def report(exchanges, elapsed, samples):
    minutes = elapsed / 60
    print(f"\nexchanges answered  {exchanges} in {minutes:.2f} min")
    if minutes > 0:
        print(f"replies per minute  {exchanges / minutes:.1f} (one exchange: a command and its reply, "
              f"interval {INTERVAL_MS} ms)")
    print("resident memory     " + ", ".join(f"{m} min: {kb} kB" for m, kb, _ in samples))
    print("  Wine's host heap  " + ", ".join(f"{m} min: {kb} kB" for m, _, kb in samples))
    settled = [(kb, heap) for m, kb, heap in samples if m >= 1]
    if len(settled) >= 2:
        drift = settled[-1][0] - settled[0][0]
        heap_drift = settled[-1][1] - settled[0][1]
        spread = max(kb for kb, _ in settled) - min(kb for kb, _ in settled)
        rest = [kb - heap for kb, heap in settled]
        print(f"drift after minute 1  {drift:+d} kB (last less minute 1; spread {spread} kB), "
              f"{heap_drift:+d} kB of it in Wine's host heap, {rest[-1] - rest[0]:+d} kB elsewhere "
              f"(spread {max(rest) - min(rest)} kB)")
        verdicts = ["met" if kb <= MEMORY_TARGET_KB else "NOT met" for kb in (spread, max(rest) - min(rest))]
        print(f"target: flat within {MEMORY_TARGET_KB} kB: {verdicts[0]}; without Wine's host heap: {verdicts[1]}")
    else:
        print("drift after minute 1  needs a run of 2 minutes or more")
    sys.stdout.flush()


def main():
    parser = H.wine_options(__doc__, "soak", live=False)
    parser.add_argument("minutes", type=float)
    parser.add_argument("--prefix", default=str(S.ROOT / "build" / "wineprefix-soak"))
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
