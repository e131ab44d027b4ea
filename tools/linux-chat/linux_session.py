"""A private Linux desktop for end-to-end runs of the X11 edition: an Xvfb
display (or, in the xwayland mode, Weston nested in Xvfb with the client under
Xwayland), the chat server, the chat page in Chromium and build/linux/tessuvo.

The session is the conversation harness's record (tools/conversation/session.py),
so the Windows edition's calibration, message and transcript helpers drive it
unchanged. Every process started here is ended by stop_session(), by its id
(Chromium by its own process group); nothing else is touched.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path
from urllib.parse import urlencode

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "conversation"))

import chat_server  # noqa: E402
import session as S  # noqa: E402

ROOT = S.ROOT
# The X display numbers this harness may take, for Xvfb and for Weston's
# Xwayland (the first free one above the Xvfb display).
DISPLAYS = range(350, 400)
PAGE_SIZE = (800, 600)
CHROMIUM_FLAGS = [
    "--no-sandbox", "--test-type", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-gpu",
    "--disable-features=Translate", "--password-store=basic", "--force-device-scale-factor=1",
    # A window that is covered or not focused must keep its timers: it is the chat client.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
]


@dataclass
class LinuxSession(S.Session):
    mode: str = "x11"             # "x11", or "xwayland" for Weston with Xwayland
    binary: Path = None
    chat: chat_server.ChatServer = None
    chromium: subprocess.Popen = None
    weston: subprocess.Popen = None
    xvfb_display: int = 0         # where the screenshots come from
    runtime_dir: Path = None
    window: str = ""              # the chat page's X window id
    origin: tuple = (0, 0)        # the page's top-left corner on the client's screen
    colours: dict = None          # from the page's ready event
    page_modes: tuple = ()        # the chat page's modes (page.html): "slow-copy", "hover", "plain"
    name: str = ""                # added to the page's title, which tells two pages on one display apart
    position: tuple = (0, 0)      # where the page's window is placed
    screen: tuple = (1280, 1024)  # the Xvfb screen's size


def new_session(binary, out_dir, echo=False, mode="x11", page_modes=(), name="", position=(0, 0),
                screen=(1280, 1024)):
    """A session record with its files laid out; starts nothing.

    Call open_desktop() and then, in a finally block, stop_session().
    """
    binary = Path(binary).resolve()
    if not os.access(binary, os.X_OK):
        raise S.HarnessError(f"{binary} is not an executable; build the linux preset first")
    out_dir = Path(out_dir)
    env = dict(os.environ)
    for variable in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY"):
        env.pop(variable, None)
    env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    session = LinuxSession(out_dir=out_dir, build_dir=binary.parent, env=env, echo=echo, mode=mode, binary=binary,
                           page_modes=tuple(page_modes), name=name, position=tuple(position),
                           screen=tuple(screen))
    S.lay_out_files(session)
    shutil.rmtree(out_dir / "chromium-profile", ignore_errors=True)
    return session


def _start_xvfb(session):
    screen = f"{session.screen[0]}x{session.screen[1]}x24"
    session.xvfb, number = S.start_xvfb(DISPLAYS, ["-screen", "0", screen, "-noreset"], session.out_dir / "xvfb.log")
    session.display = session.xvfb_display = number
    session.env["DISPLAY"] = f":{number}"


# Weston reserves the lowest X display number that has no lock file in /tmp
# and no abstract socket. In a mount namespace of its own, with a private /tmp
# whose lock files hold the numbers below ours, it takes one in our range; the
# abstract sockets, which every X client here tries first, stay shared.
# The session's folder (Weston's log and runtime folder) may itself lie under
# /tmp: the shell keeps it as its working folder and mounts that back into the
# private /tmp (without canonicalizing, "." is still the covered folder).
_WESTON_IN_OWN_TMP = """
out=$1; cd "$out" || exit 97
mount -t tmpfs -o mode=1777 tessuvo-weston-tmp /tmp || exit 97
case "$out" in /tmp/*) mkdir -p "$out" && mount --no-canonicalize --bind . "$out" || exit 97 ;; esac
mkdir -m 1777 /tmp/.X11-unix
n=0
while [ "$n" -lt "$2" ]; do printf '%10d\\n' $$ > "/tmp/.X$n-lock"; n=$((n + 1)); done
shift 2
exec weston "$@"
"""


def _own_tmp_possible():
    try:
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                              capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.SubprocessError):
        return False


def _start_weston(session):
    """Weston on the Xvfb display; its Xwayland display becomes the session's."""
    session.runtime_dir = session.out_dir / "runtime"
    shutil.rmtree(session.runtime_dir, ignore_errors=True)
    session.runtime_dir.mkdir(mode=0o700)
    log_path = session.out_dir / "weston.log"
    env = dict(session.env, XDG_RUNTIME_DIR=str(session.runtime_dir))
    args = ["--backend=x11-backend.so", "--xwayland", "--socket=tessuvo-weston", "--width=1280",
            "--height=1024", "--idle-time=0", f"--log={log_path}"]
    own_tmp = _own_tmp_possible()
    if own_tmp:
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", _WESTON_IN_OWN_TMP, "weston",
                   str(session.out_dir.resolve()), str(session.display + 1), *args]
    else:
        # Without the right to a mount namespace (an unprivileged container), Weston picks the lowest free number.
        command = ["weston", *args]
    with open(session.out_dir / "weston-console.log", "wb") as log:
        session.weston = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                          stdin=subprocess.DEVNULL)
    session.processes.append(("weston", session.weston))

    # Weston names the X display it reserved in its log; Xwayland itself
    # starts when the first X client connects.
    def reserved_display():
        text = log_path.read_text(encoding="utf-8", errors="replace") if log_path.exists() else ""
        for line in text.splitlines():
            if "xserver listening on display" in line:
                return line.rsplit(":", 1)[1].strip()
        if session.weston.poll() is not None:
            raise S.HarnessError(f"weston ended with status {session.weston.returncode}; see {log_path}")
        return None

    session.display = int(S.wait_until(reserved_display, 30, "Weston's Xwayland display"))
    if own_tmp and session.display not in DISPLAYS:
        raise S.HarnessError(f"Weston's Xwayland took :{session.display}, outside :{DISPLAYS[0]}-:{DISPLAYS[-1]}")
    session.env.update({"DISPLAY": f":{session.display}", "XDG_RUNTIME_DIR": str(session.runtime_dir)})


def _xwininfo(session, *args):
    result = subprocess.run(["xwininfo", *args], env=session.env, capture_output=True, timeout=10)
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""


def page_title(session):
    return "Tessuvo chat" + (f" {session.name}" if session.name else "")


def _locate_page(session):
    """The chat window's id and the screen position of its top-left corner."""
    def mapped_window():
        info = _xwininfo(session, "-name", page_title(session))
        if "IsViewable" not in info:
            return None
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                fields[key.strip()] = value.strip()
        window = info.split("Window id:", 1)[1].split()[0]
        return window, (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]))

    # Weston maps an X window where the client asked and moves it to the
    # shell's place a moment later (tens of milliseconds, more on a busy
    # machine): a point taken before the move lies on the bare desktop. So
    # the window counts as shown once it has kept its place for a second.
    placed = {"at": None, "since": 0.0}

    def placed_window():
        found = mapped_window()
        now = time.monotonic()
        if found != placed["at"]:
            placed.update(at=found, since=now)
            return None
        return found if found is not None and now - placed["since"] >= 1.0 else None

    return S.wait_until(placed_window, 30, "the chat page's window to keep its place")


def pixel_of_window(session, x, y):
    """The colour at the screen point (x, y), read from the chat window itself
    (an Xwayland root cannot be read); "" when it cannot be read."""
    ox, oy = session.origin
    try:
        result = subprocess.run(["import", "-window", session.window, "-crop", f"1x1+{x - ox}+{y - oy}",
                                 "-depth", "8", "txt:-"], env=session.env, capture_output=True, timeout=20)
    except (subprocess.SubprocessError, OSError):
        return ""
    found = re.search(r"#[0-9A-Fa-f]{6}\b", result.stdout.decode("ascii", "replace"))
    return found.group(0).upper() if found else ""


def _start_chromium(session):
    profile = session.out_dir / "chromium-profile"
    query = {"modes": ",".join(session.page_modes), "name": session.name}
    query = urlencode({key: value for key, value in query.items() if value}, safe=",")
    url = session.chat.url + (f"?{query}" if query else "")
    args = ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}", f"--app={url}",
            f"--window-position={session.position[0]},{session.position[1]}",
            f"--window-size={PAGE_SIZE[0]},{PAGE_SIZE[1]}"]
    if session.mode == "xwayland":
        args.append("--ozone-platform=x11")
    with open(session.out_dir / "chromium.log", "wb") as log:
        # Its own process group, so that stop_session() ends its helpers with it.
        session.chromium = subprocess.Popen(args, env=session.env, stdout=log, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, start_new_session=True)
    ready = S.wait_until(lambda: [e for e in S.read_events(session) if e.kind == "ready"], 60, "the chat page")
    fields = dict(part.split("=", 1) for part in ready[0].detail.split())
    session.window, session.origin = _locate_page(session)
    ox, oy = session.origin
    px, py = (int(v) for v in fields["probe"].split(","))
    ix, iy = (int(v) for v in fields["input"].split(","))
    session.probe = (ox + px, oy + py)
    session.input_point = (ox + ix, oy + iy)
    session.colours = {name: fields[name] for name in ("bubble", "background", "sent")}
    # The page shows no incoming bubble yet: the probe point shows the background.
    S.wait_until(lambda: pixel_of_window(session, *session.probe) == fields["background"], 10,
                 f"the background colour {fields['background']} at the probe point {session.probe}")


def open_page(session, before_client=None, display_of=None):
    """The display, the chat server and the chat page in Chromium;
    before_client(session), if given, runs on the display before Chromium starts.
    With display_of, another session's display is used (and left to it to end)."""
    if display_of is not None:
        session.display, session.xvfb_display = display_of.display, display_of.xvfb_display
        session.env.update({name: display_of.env[name] for name in ("DISPLAY", "XDG_RUNTIME_DIR")
                            if name in display_of.env})
    else:
        _start_xvfb(session)
        if session.mode == "xwayland":
            _start_weston(session)
    if before_client is not None:
        before_client(session)
    session.chat = chat_server.serve(session.out_dir)
    _start_chromium(session)


def start_responder(session, **popen_args):
    """Starts tessuvo with its console piped; the dialogue is the caller's.
    popen_args go to subprocess.Popen (e.g. the user to run it as)."""
    session.stdout = S.Stream("stdout", session.out_dir / "tessuvo-stdout.log", echo=session.echo)
    session.stderr = S.Stream("stderr", session.out_dir / "tessuvo-stderr.log", echo=session.echo)
    session.tessuvo = S._start_process(session, "tessuvo", [str(session.binary)], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen_args)
    for pipe, stream in ((session.tessuvo.stdout, session.stdout), (session.tessuvo.stderr, session.stderr)):
        threading.Thread(target=S._pump, args=(pipe, stream), daemon=True).start()


def open_desktop(session):
    open_page(session)
    start_responder(session)


def screenshot(session, name):
    """Saves the page's part of the screen (all of Weston's output in the
    xwayland mode); never fails the run."""
    path = session.out_dir / f"{name}.png"
    x, y = session.position
    crop = [] if session.mode == "xwayland" else ["-crop", f"{PAGE_SIZE[0]}x{PAGE_SIZE[1]}+{x}+{y}"]
    try:
        subprocess.run(["import", "-display", f":{session.xvfb_display}", "-window", "root", *crop, str(path)],
                       env=session.env, timeout=20, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return path
    except (subprocess.SubprocessError, OSError):
        return None


def _terminate(process, timeout):
    """SIGTERM, and a while to end by it; what is still running then gets
    S.stop_session()'s SIGKILL."""
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pass


def _end_group(process):
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
    try:
        # Whatever of the group is left (helpers outlive the browser process now and then).
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if process.poll() is None:
        process.wait(timeout=10)


def stop_session(session):
    """Ends, by id, every process this session started; safe to call twice."""
    # SIGTERM first: the responder then gives back a keyboard map it borrowed.
    _terminate(session.tessuvo, 5)
    if session.chromium is not None:
        _end_group(session.chromium)
        session.chromium = None
    if session.chat is not None:
        chat_server.shutdown(session.chat)
        session.chat = None
    # Weston before Xvfb: Weston ends its Xwayland itself.
    _terminate(session.weston, 10)
    S.stop_session(session)


def send_box_by_hand(session):
    """What an operator does to send the input box's text on a Ctrl+Enter client."""
    S.xdotool(session, "mousemove", *session.input_point, "click", "1")
    S.xdotool(session, "key", "ctrl+Return")
