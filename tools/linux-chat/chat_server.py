#!/usr/bin/env python3
"""The chat client stand-in's server: serves the chat page to Chromium, hands
it new incoming messages as a chat client would fetch them, and keeps what the
page reports: the transcript and the timestamped event log.

Incoming messages arrive as files in the inbox folder (NNNNNN.msg, UTF-8,
written under another name and renamed) or as POST /incoming. The transcript
and the event log have the demo chat window's formats, so the conversation
harness reads both editions alike:
  transcript.txt  "<< " incoming, ">> " sent, one message a line, escaped
  events.tsv      time ms, input event time ms (or empty), kind, detail

    chat_server.py --out-dir DIR [--port N]     serve until ended; prints the page's address

Python standard library only; listens on 127.0.0.1.
"""

import argparse
import json
import os
import signal
import sys
import threading
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, urlparse

PAGE = Path(__file__).resolve().with_name("page.html")
LONG_POLL_SECONDS = 20
INBOX_POLL_SECONDS = 0.01


def escape_line(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


@dataclass
class ChatRoom:
    inbox: Path
    transcript: Path
    events: Path
    messages: list = field(default_factory=list)  # (id, text), every incoming message so far
    changed: threading.Condition = field(default_factory=threading.Condition)
    write_lock: threading.Lock = field(default_factory=threading.Lock)
    stopping: threading.Event = field(default_factory=threading.Event)


def _append(path, line):
    # One write per whole line, so that a reader never sees half a record.
    data = (line + "\n").encode("utf-8")
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, data)
    finally:
        os.close(fd)


def post_incoming(room, text):
    with room.changed:
        message_id = len(room.messages) + 1
        room.messages.append((message_id, text))
        room.changed.notify_all()
    return message_id


def messages_after(room, after, timeout):
    """The messages newer than `after`, waiting up to `timeout` s for one."""
    with room.changed:
        room.changed.wait_for(lambda: len(room.messages) > after or room.stopping.is_set(), timeout)
        return room.messages[after:]


def record_event(room, at, input_at, kind, detail):
    with room.write_lock:
        input_field = "" if input_at is None else str(int(input_at))
        _append(room.events, f"{at:.3f}\t{input_field}\t{kind}\t{escape_line(detail)}")
        # The transcript follows the screen: a message counts once the page shows it.
        if kind == "appear":
            _append(room.transcript, "<< " + escape_line(detail))
        elif kind == "send":
            _append(room.transcript, ">> " + escape_line(detail))


def _watch_inbox(room):
    while not room.stopping.wait(INBOX_POLL_SECONDS):
        try:
            names = sorted(p for p in room.inbox.iterdir() if p.suffix == ".msg")
        except OSError:
            continue
        for path in names:
            try:
                text = path.read_bytes().decode("utf-8", "replace")
                path.unlink()
            except OSError:
                continue
            post_incoming(room, text)


class _Handler(BaseHTTPRequestHandler):
    room = None  # set per server by serve()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def _reply(self, status, body, content_type):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the page went away: it is being closed

    def _body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def do_GET(self):
        url = urlparse(self.path)
        if url.path == "/":
            self._reply(200, PAGE.read_bytes(), "text/html; charset=utf-8")
        elif url.path == "/messages":
            try:
                after = max(0, int(parse_qs(url.query).get("after", ["0"])[0]))
            except ValueError:
                self._reply(400, b"bad after", "text/plain")
                return
            messages = messages_after(self.room, after, LONG_POLL_SECONDS)
            body = json.dumps([{"id": i, "text": t} for i, t in messages], ensure_ascii=False)
            self._reply(200, body.encode("utf-8"), "application/json; charset=utf-8")
        else:
            self._reply(404, b"not found", "text/plain")

    def do_POST(self):
        url = urlparse(self.path)
        body = self._body()
        if url.path == "/event":
            try:
                record = json.loads(body.decode("utf-8"))
                record_event(self.room, float(record["at"]), record.get("input"), str(record["kind"]),
                             str(record.get("detail", "")))
            except (ValueError, KeyError, TypeError):
                self._reply(400, b"bad event", "text/plain")
                return
            self._reply(204, b"", "text/plain")
        elif url.path == "/incoming":
            message_id = post_incoming(self.room, body.decode("utf-8", "replace"))
            self._reply(200, str(message_id).encode(), "text/plain")
        else:
            self._reply(404, b"not found", "text/plain")


@dataclass
class ChatServer:
    room: ChatRoom
    http: ThreadingHTTPServer
    url: str
    threads: list


def serve(out_dir, port=0):
    """Starts the server and the inbox watcher on background threads; returns a ChatServer."""
    out_dir = Path(out_dir)
    room = ChatRoom(inbox=out_dir / "inbox", transcript=out_dir / "transcript.txt", events=out_dir / "events.tsv")
    room.inbox.mkdir(parents=True, exist_ok=True)
    handler = type("ChatHandler", (_Handler,), {"room": room})
    http = ThreadingHTTPServer(("127.0.0.1", port), handler)
    http.daemon_threads = True
    threads = [threading.Thread(target=http.serve_forever, daemon=True),
               threading.Thread(target=_watch_inbox, args=(room,), daemon=True)]
    for thread in threads:
        thread.start()
    return ChatServer(room, http, f"http://127.0.0.1:{http.server_address[1]}/", threads)


def shutdown(server):
    server.room.stopping.set()
    with server.room.changed:
        server.room.changed.notify_all()
    server.http.shutdown()
    server.http.server_close()
    for thread in server.threads:
        thread.join(timeout=5)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = serve(args.out_dir, args.port)
    print(f"chat page: {server.url}", flush=True)
    done = threading.Event()
    for signum in (signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, lambda *_: done.set())
    done.wait()
    shutdown(server)
    return 0


if __name__ == "__main__":
    sys.exit(main())
