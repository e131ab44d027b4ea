"""The Linux harnesses' session on a headless sway desktop: the chat page in
Chromium (natively on Wayland, or under sway's XWayland) and the responder,
run as the desktop's user (see sway_session.py).

The record is linux_session's, so the conversation harness and its helpers
drive it unchanged; what differs is how the page is found (sway's GET_TREE),
read (grim) and shown, and how the operator's pointer moves (sway's seat
cursor, which moves the real cursor as a mouse would). The responder runs as
root on the desktop of sway's own user. stop_session() ends,
by id, what the session started.
"""

import importlib.util
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path
from types import SimpleNamespace
from urllib.parse import urlencode

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import sway_session as W  # noqa: E402

import chat_server  # noqa: E402 - found through sway_session's path
import linux_session as L  # noqa: E402
import session as S  # noqa: E402

ROOT = S.ROOT


@dataclass
class WaylandSession(L.LinuxSession):
    sway: W.Sway = None
    owns_sway: bool = True        # False for a second session on another's desktop
    output: tuple = (1280, 800)   # the headless output's size in pixels
    scale: float = 1
    xwayland: bool = False        # sway runs its XWayland (for X11 clients, and the X11 edition)
    client: str = "wayland"       # the chat page's Chromium: "wayland" (native) or "x11" (under XWayland)
    tiled: bool = False           # the page tiles (fills the output), under every floating window
    con_id: int = 0               # the page's window in sway's tree
    pointer_mover: object = None  # how the operator moves the mouse (see session.move_pointer)


def new_session(binary, out_dir, echo=False, page_modes=(), name="", position=(0, 0), output=(1280, 800), scale=1,
                xwayland=False, client="wayland", tiled=False):
    """A session record with its files laid out; starts nothing.

    Call open_desktop() and then, in a finally block, stop_session().
    """
    base = L.new_session(binary, Path(out_dir).resolve(), echo=echo, page_modes=page_modes, name=name,
                         position=position)
    fields = {name: getattr(base, name) for name in base.__dataclass_fields__}
    fields["mode"] = "wayland"
    return WaylandSession(**fields, output=tuple(output), scale=scale, xwayland=xwayland or client == "x11",
                          client=client, tiled=tiled)


def _join(session, sway):
    session.sway = sway
    # The responder and the harness's own tools (grim) run as root with the desktop's variables.
    session.env = W.root_env(sway)
    session.pointer_mover = lambda x, y: W.move_cursor(sway, x, y)


def open_sway(session):
    sway = W.start(session.out_dir, session.output, session.scale, session.xwayland,
                   float_windows=not session.tiled)
    _join(session, sway)
    # The cursor starts at the output's centre, over the page: the operator's
    # hand is elsewhere until the calibration.
    W.move_cursor(sway, *(int(size / float(session.scale)) - 1 for size in session.output))


def page_url(session):
    query = {"modes": ",".join(session.page_modes), "name": session.name}
    query = urlencode({key: value for key, value in query.items() if value}, safe=",")
    return session.chat.url + (f"?{query}" if query else "")


def pixel(session, x, y):
    return W.pixel(session.sway, x, y)


def _start_page(session):
    events_before = len([e for e in S.read_events(session) if e.kind == "ready"])
    session.chromium = W.start_chromium(session.sway, page_url(session), name=f"chromium{session.name}",
                                        x11=session.client == "x11", size=L.PAGE_SIZE)
    title = L.page_title(session)
    window = W.wait_for_window(session.sway, lambda node: node.get("name") == title, 60, f"the window {title!r}")
    session.con_id = window["id"]
    if not session.tiled:
        W.place(session.sway, session.con_id, *session.position)
    # The page reports its points after it is shown; they are relative to its content.
    ready = S.wait_until(lambda: [e for e in S.read_events(session) if e.kind == "ready"][events_before:], 60,
                         "the chat page")
    fields = dict(part.split("=", 1) for part in ready[-1].detail.split())
    rect = W.wait_for_window(session.sway, lambda node: node["id"] == session.con_id and
                             (node["rect"]["x"], node["rect"]["y"]) == tuple(session.position), 10,
                             f"the page at {session.position}")["rect"]
    session.window = str(session.con_id)
    session.origin = (rect["x"], rect["y"])
    px, py = (int(v) for v in fields["probe"].split(","))
    ix, iy = (int(v) for v in fields["input"].split(","))
    session.probe = (rect["x"] + px, rect["y"] + py)
    session.input_point = (rect["x"] + ix, rect["y"] + iy)
    session.colours = {name: fields[name] for name in ("bubble", "background", "sent")}
    S.wait_until(lambda: pixel(session, *session.probe) == fields["background"], 10,
                 f"the background colour {fields['background']} at the probe point {session.probe}")


def open_page(session, display_of=None):
    """Sway (or, with display_of, another session's sway, left to it to end),
    the chat server and the chat page."""
    if display_of is not None:
        _join(session, display_of.sway)
        session.owns_sway = False
    else:
        open_sway(session)
    session.chat = chat_server.serve(session.out_dir)
    _start_page(session)


def start_responder(session):
    """Starts the responder with its console piped, as root, reaching the
    desktop through its sockets' paths: the desktop's user may not be able to
    enter the build folder (a fresh clone in a 0700 folder). The dialogue is
    the caller's."""
    L.start_responder(session)


def open_desktop(session):
    open_page(session)
    start_responder(session)


def screenshot(session, name):
    """Saves the page's part of the output (all of it for a page under
    XWayland, whose position is sway's); never fails the run."""
    if session.sway is None or session.sway.process is None:
        return None
    path = session.out_dir / f"{name}.png"
    region = None if session.client == "x11" or session.tiled else (*session.origin, *L.PAGE_SIZE)
    return path if W.grim(session.sway, path, region) else None


def stop_session(session):
    """Ends, by id, every process this session started; safe to call twice."""
    L._terminate(session.tessuvo, 5)
    if session.chromium is not None and session.sway is not None:
        W.end_client(session.sway, session.chromium)
        session.chromium = None
    if session.chat is not None:
        chat_server.shutdown(session.chat)
        session.chat = None
    S.stop_session(session)
    if session.sway is not None and session.owns_sway:
        W.stop(session.sway)


def desktop_for(binary, page_modes=(), output=None, scale=1, client="wayland"):
    """The conversation test's view of a sway desktop session; the output is
    1280x800 logical pixels unless given."""
    output = output or (1280 * scale, 800 * scale)
    return SimpleNamespace(
        new_session=lambda build_dir, out_dir, echo=False: new_session(binary, out_dir, echo=echo,
                                                                       page_modes=page_modes, output=output,
                                                                       scale=scale, client=client),
        open_desktop=open_desktop, screenshot=screenshot, stop_session=stop_session)


def send_box_by_hand(session):
    """What an operator does to send the input box's text on a Ctrl+Enter
    client, with wtype's own keyboard. The responder is stopped by then, and
    with its virtual devices gone the seat has no pointer to click with: the
    box keeps the focus that the responder's last click gave it. wtype's
    keyboard is then the seat's only one, and Chromium takes a chord only once
    it has that keyboard and its keymap, hence wtype's pause before its keys."""
    subprocess.run(["wtype", "-s", "500", "-M", "ctrl", "-k", "Return", "-m", "ctrl"], env=W.root_env(session.sway),
                   check=True, timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def linux_chat_module(name):
    """tools/linux-chat/NAME.py, loaded as linux_NAME: tools/conversation has
    modules of the same names (decoy_cases, gesture_cases, two_instances_test),
    and the first one found on the path would be taken."""
    found = importlib.util.spec_from_file_location(f"linux_{name}", L.HERE / f"{name}.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def linux_session_view():
    """This module in linux_session's place, for the X11 harnesses that call
    their session module by that name (harness.L = linux_session_view())."""
    return SimpleNamespace(S=S, ROOT=ROOT, HERE=L.HERE, PAGE_SIZE=L.PAGE_SIZE, LinuxSession=WaylandSession,
                           new_session=new_session, open_page=open_page, open_desktop=open_desktop,
                           start_responder=start_responder, screenshot=screenshot, stop_session=stop_session,
                           send_box_by_hand=send_box_by_hand, _terminate=L._terminate)
