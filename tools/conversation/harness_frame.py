"""The frame that the end-to-end harnesses of both editions share, so that each
harness keeps only its own cases and checks:

- the command line: the SIGTERM handler, a parser with the build folder
  (--build-dir under Wine, --binary on Linux), --out-dir and --live;
- one case on one or more sessions: an error on its way fails the check
  "... ran to its end", a case that did not finish leaves a screenshot of
  its first session, and every session it opened is stopped;
- the tally of checks, its summary line (which the runners add up) and the
  exit status.

The sessions are any desktop's (session.py under Wine, linux-chat's
linux_session.py, wayland's wayland_session.py, each putting this folder on
the path): the frame uses their screenshot() and stop_session() only.
"""

import argparse
import signal
import sys
from contextlib import contextmanager
from dataclasses import dataclass
from pathlib import Path

import session as S

# What a case may meet on its way: a wait that ran out, a process or file
# that failed, a line that would not parse.
CASE_ERRORS = (S.HarnessError, OSError, ValueError)


@dataclass
class Results:
    passed: int = 0
    failed: int = 0

    def check(self, ok, name, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAIL {name}\n{detail}", flush=True)
        return ok


def show(text, limit=1500):
    return repr(text if len(text) <= limit else text[:limit] + "...")


def summary(results):
    """Prints the line the runners add up; the exit status."""
    print(f"{results.passed} passed, {results.failed} failed", flush=True)
    return 1 if results.failed else 0


def stop_on_sigterm():
    # A time limit's SIGTERM unwinds like an error, so every process is still ended.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))


def _parser(doc):
    stop_on_sigterm()
    return argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)


def _out_and_live(parser, out_folder, live):
    default = None if out_folder is None else str(S.ROOT / "build" / out_folder)
    parser.add_argument("--out-dir", default=default)
    if live:
        parser.add_argument("--live", action="store_true")
    return parser


def wine_options(doc, out_folder, live=True):
    """The SIGTERM handler set, and a parser with a Wine harness's options:
    --build-dir (build/windows), --out-dir (build/OUT_FOLDER) and --live."""
    parser = _parser(doc)
    parser.add_argument("--build-dir", default=str(S.ROOT / "build" / "windows"))
    return _out_and_live(parser, out_folder, live)


def linux_options(doc, out_folder, live=True, chat_bench=False, binary="tessuvo"):
    """The SIGTERM handler set, and a parser with a Linux harness's options:
    --binary (build/linux/BINARY), --chat-bench when asked for (see
    with_chat_bench), --out-dir (build/OUT_FOLDER; None: the harness picks
    it) and --live."""
    parser = _parser(doc)
    parser.add_argument("--binary", default=str(S.ROOT / "build" / "linux" / binary))
    if chat_bench:
        parser.add_argument("--chat-bench", default=None,
                            help="default: bench/x11/tessuvo-chat-bench in the binary's build folder")
    return _out_and_live(parser, out_folder, live)


def with_chat_bench(args):
    """`args` with the chat bench of the binary's build folder unless one was given."""
    if args.chat_bench is None:
        args.chat_bench = str(Path(args.binary).resolve().parent / "bench" / "x11" / "tessuvo-chat-bench")
    return args


class Case:
    """What a case's body tells the frame: the sessions it opened (each put
    here before it starts anything) and what must end before they stop."""

    def __init__(self):
        self.sessions = []
        self.before_stop = []

    def opened(self, session):
        self.sessions.append(session)
        return session


@contextmanager
def case(results, ran_to_end, desktop=S, errors=CASE_ERRORS, screenshot=None):
    """Plays the body of a `with` on the Case it yields. One of `errors`
    fails the check `ran_to_end` with the error's text and ends the body;
    anything else (a time limit's SIGTERM) goes on up. A body that did not
    finish leaves a picture of its first session: screenshot(session) when
    a function is given, none when it is False, desktop.screenshot(session,
    "failure") when it is True, and by default that while the session's
    Xvfb runs. Then every session it opened is stopped, the last first. `desktop` is the edition's session module, or a
    stand-in with its screenshot() and stop_session()."""
    played = Case()
    finished = False
    try:
        yield played
        finished = True
    except errors as error:
        results.check(False, ran_to_end, f"  {error}")
    finally:
        first = played.sessions[0] if played.sessions else None
        if not finished and first is not None and screenshot is not False:
            if callable(screenshot):
                screenshot(first)
            elif screenshot or first.xvfb is not None:
                desktop.screenshot(first, "failure")
        for end in played.before_stop:
            end()
        for session in reversed(played.sessions):
            desktop.stop_session(session)
