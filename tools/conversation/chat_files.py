"""The demo chat window's files: the inbox the harness posts incoming messages
to, and the event log and transcript it reads back (each read once, from
where the last read ended).
"""

import os
from dataclasses import dataclass

from child_processes import HarnessError, wait_until


def unescape_line(text):
    out, i = [], 0
    mapping = {"\\": "\\", "n": "\n", "r": "\r", "t": "\t"}
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in mapping:
            out.append(mapping[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


@dataclass
class Event:
    at: float  # when the demo handled it, ms
    kind: str
    detail: str
    input_at: int = None  # when the mouse or key input behind it was generated, ms


def _read_new_lines(path, offset):
    """The complete lines added to `path` after byte `offset`, and the offset after them."""
    if not path.exists():
        return [], offset
    with open(path, "rb") as file:
        file.seek(offset)
        data = file.read()
    end = data.rfind(b"\n") + 1  # a line still being written waits for the next read
    return data[:end].decode("utf-8", "replace").split("\n")[:-1], offset + end


def read_events(session):
    """Every event the demo logged so far, in order (the session's own list: do not change it)."""
    lines, session.event_offset = _read_new_lines(session.events, session.event_offset)
    for line in lines:
        parts = line.split("\t", 3)
        if len(parts) != 4:
            continue
        at = float(parts[0])
        input_at = None
        if parts[1]:
            # A 32-bit millisecond count on the same clock as `at` under Wine.
            input_at = int(at) - (int(at) - int(parts[1])) % 2**32
        session.event_cache.append(Event(at, parts[2], unescape_line(parts[3]), input_at))
    return session.event_cache


def read_transcript(session):
    """(direction, text) per message; direction is "in" or "out"."""
    lines, session.transcript_offset = _read_new_lines(session.transcript, session.transcript_offset)
    for line in lines:
        if line.startswith("<< "):
            session.transcript_cache.append(("in", unescape_line(line[3:])))
        elif line.startswith(">> "):
            session.transcript_cache.append(("out", unescape_line(line[3:])))
            session.sent_cache.append(session.transcript_cache[-1][1])
    return session.transcript_cache


def sent_lines(session):
    """Every line the chat window sent so far (the session's own list: do not change it)."""
    read_transcript(session)
    return session.sent_cache


def lay_out_files(session):
    """Empties session.out_dir of the last run's files (folders stay) and sets
    up the chat's inbox, transcript and event log in it."""
    session.out_dir.mkdir(parents=True, exist_ok=True)
    for old in session.out_dir.iterdir():
        if old.is_file():
            old.unlink()
    session.inbox = session.out_dir / "inbox"
    session.inbox.mkdir(exist_ok=True)
    for old in session.inbox.iterdir():
        old.unlink()
    session.transcript = session.out_dir / "transcript.txt"
    session.events = session.out_dir / "events.tsv"


def send_message(session, text, timeout=20):
    """Makes `text` appear as a new incoming bubble; returns the demo's time of it."""
    return wait_appeared(session, post_message(session, text), text, timeout)


def post_message(session, text):
    """Hands `text` to the chat window, which shows it within its inbox poll;
    returns what wait_appeared() needs. Every earlier message must have
    appeared already."""
    session.messages_sent += 1
    name = f"{session.messages_sent:06d}"
    temporary = session.inbox / f"{name}.tmp"
    seen = len(read_events(session))
    temporary.write_bytes(text.encode("utf-8"))
    os.rename(temporary, session.inbox / f"{name}.msg")
    return seen


def wait_appeared(session, seen, text, timeout=20):
    """The demo's time of the message posted at event count `seen`."""
    def appeared():
        return next((e for e in read_events(session)[seen:] if e.kind == "appear"), None)

    event = wait_until(appeared, timeout, f"the message {text[:40]!r} to appear")
    if event.detail != text:
        raise HarnessError(f"the demo showed {event.detail!r} instead of {text!r}")
    return event.at
