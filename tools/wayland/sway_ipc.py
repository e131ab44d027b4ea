"""Sway's IPC, as swaymsg speaks it: requests and their JSON replies, the
window event subscription, sway commands, and the window tree with the
commands the harnesses use on it (place, focus, the seat's cursor).

Imported through sway_session, which puts tools/conversation on the path.
"""

import json
import socket
import struct
import threading

import session as S

IPC_MAGIC = b"i3-ipc"
RUN_COMMAND, SUBSCRIBE, GET_TREE, GET_OUTPUTS, GET_SEATS = 0, 2, 4, 3, 101
WINDOW_EVENT = 0x80000003


class SwayError(S.HarnessError):
    """Sway, or a client in it, did not do what was asked."""


def ipc(sway, message_type, payload=b""):
    """One sway IPC request; its parsed JSON reply."""
    if isinstance(payload, str):
        payload = payload.encode("utf-8")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.settimeout(10)
        connection.connect(sway.swaysock)
        connection.sendall(IPC_MAGIC + struct.pack("=II", len(payload), message_type) + payload)
        reply_type, reply = _message(connection)
        if reply_type != message_type:
            raise SwayError(f"sway's IPC answered message type {reply_type} to {message_type}")
        return reply


def _message(connection):
    header = _receive(connection, 14)
    length, message_type = struct.unpack("=II", header[6:])
    if header[:6] != IPC_MAGIC:
        raise SwayError(f"sway's IPC sent {header!r}")
    return message_type, json.loads(_receive(connection, length))


def window_events(sway, on_event):
    """Calls on_event(event) for every window event (focus, new, close, ...)
    on a thread of its own until the returned function is called."""
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    connection.connect(sway.swaysock)
    payload = b'["window"]'
    connection.sendall(IPC_MAGIC + struct.pack("=II", len(payload), SUBSCRIBE) + payload)
    if not _message(connection)[1].get("success"):
        connection.close()
        raise SwayError("sway refused the window event subscription")

    def listen():
        try:
            while True:
                message_type, event = _message(connection)
                if message_type == WINDOW_EVENT:
                    on_event(event)
        except (OSError, SwayError, ValueError):
            pass  # closed

    thread = threading.Thread(target=listen, daemon=True)
    thread.start()

    def end():
        try:
            connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        connection.close()
        thread.join(timeout=5)
    return end


def _receive(connection, size):
    data = b""
    while len(data) < size:
        chunk = connection.recv(size - len(data))
        if not chunk:
            raise SwayError("sway's IPC closed the connection")
        data += chunk
    return data


def _ipc_or_none(sway, message_type):
    try:
        return ipc(sway, message_type)
    except (OSError, SwayError):
        return None


def command(sway, text):
    """Runs sway commands (as swaymsg does); fails when one of them fails."""
    results = ipc(sway, RUN_COMMAND, text)
    failed = [r for r in results if not r.get("success")]
    if failed:
        raise SwayError(f"sway refused {text!r}: {failed[0].get('error')}")
    return results


def windows(sway):
    """Every window (a leaf container with a client) in GET_TREE, in tree order."""
    found = []

    def walk(node):
        children = node.get("nodes", []) + node.get("floating_nodes", [])
        if node.get("type") in ("con", "floating_con") and not children and node.get("pid"):
            found.append(node)
        for child in children:
            walk(child)

    walk(ipc(sway, GET_TREE))
    return found


def wait_for_window(sway, matches, timeout=60, what="a window"):
    """The first window for which matches(node) holds, once it has a size."""
    def found():
        return next((w for w in windows(sway) if matches(w) and w["rect"]["width"] > 0), None)
    return S.wait_until(found, timeout, what)


def place(sway, con_id, x, y, width=None, height=None):
    """Moves a floating window to (x, y) in layout coordinates, sized when asked."""
    size = f", resize set {width} {height}" if width else ""
    command(sway, f"[con_id={con_id}] floating enable{size}, move position {x} {y}")


def focus(sway, con_id):
    command(sway, f"[con_id={con_id}] focus")


def move_cursor(sway, x, y):
    """Warps the seat's real cursor to (x, y) in layout coordinates, as an operator's mouse would."""
    command(sway, f"seat seat0 cursor set {x} {y}")
