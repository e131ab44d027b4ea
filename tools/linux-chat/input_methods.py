"""Chinese input methods on the private desktop of linux_session: fcitx5 or
ibus with Pinyin, on a session bus of their own, in the chat client's key
path. Every process started here goes into the session's process list, so
stop_session() ends it by its id with the rest.

    open_page_with(session, kind)   Xvfb, the input method, the chat server, Chromium
    prove_key_path(session)         "nihao" and a space must send 你好
    switch_to_pinyin / switch_to_english / im_state

The session bus is private: its address is put in the session's environment,
so the chat client (and nothing else on the machine) talks to this input
method. Before fcitx5 holds its name on the bus, nothing may message it: the
bus would start a second fcitx5 of its own.
"""

import os
import shutil
import subprocess
import time

import chat_server
import linux_session as L

S = L.S

FCITX5_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
"""

CLIENT_ENV = {
    "fcitx5": {"GTK_IM_MODULE": "fcitx", "QT_IM_MODULE": "fcitx", "XMODIFIERS": "@im=fcitx"},
    "ibus": {"GTK_IM_MODULE": "ibus", "QT_IM_MODULE": "ibus", "XMODIFIERS": "@im=ibus"},
}
BUS = "org.freedesktop.DBus"
FCITX = "org.fcitx.Fcitx5"


def _run(session, *args, timeout=10):
    result = subprocess.run(list(args), env=session.env, capture_output=True, timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def _call(session, dest, path, method, *args):
    status, out = _run(session, "dbus-send", "--session", "--print-reply", f"--dest={dest}", path, method, *args)
    if status != 0:
        raise S.HarnessError(f"D-Bus call {method} failed: {out.strip()}")
    return out


def _name_has_owner(session, name):
    out = _call(session, BUS, "/org/freedesktop/DBus", f"{BUS}.NameHasOwner", f"string:{name}")
    return "boolean true" in out


def _start_bus(session, home):
    address_file = home / "bus-address"
    with open(address_file, "wb") as out:
        bus = S._start_process(session, "dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=out, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    address = S.wait_until(lambda: address_file.read_text().strip() or bus.poll() is not None, 10,
                           "the session bus's address")
    if bus.poll() is not None:
        raise S.HarnessError(f"dbus-daemon ended with status {bus.returncode}")
    session.env["DBUS_SESSION_BUS_ADDRESS"] = address.splitlines()[0]


def _start_fcitx5(session, home):
    profile = home / "config" / "fcitx5" / "profile"
    profile.parent.mkdir(parents=True)
    profile.write_text(FCITX5_PROFILE)
    with open(session.out_dir / "fcitx5.log", "wb") as log:
        S._start_process(session, "fcitx5", ["fcitx5", "-D"], stdout=log,
                         stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    started = time.monotonic()
    S.wait_until(lambda: _name_has_owner(session, FCITX), 20, "fcitx5 on the session bus")
    session.im_ready_seconds = time.monotonic() - started


def _set_ibus_engine(session):
    # "ibus engine NAME" may report a failure and still set it: the engine's name tells.
    _run(session, "ibus", "engine", "libpinyin")
    return _run(session, "ibus", "engine")[1].strip() == "libpinyin"


def _start_ibus(session, home):
    with open(session.out_dir / "ibus.log", "wb") as log:
        S._start_process(session, "ibus-daemon", ["ibus-daemon", "--xim", "--replace", "--panel=disable"],
                         stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    started = time.monotonic()
    S.wait_until(lambda: _name_has_owner(session, "org.freedesktop.IBus"), 30, "ibus on the session bus")
    S.wait_until(lambda: _set_ibus_engine(session), 30, "the libpinyin engine")
    session.im_ready_seconds = time.monotonic() - started


def start(session, kind):
    """The session bus and the input method on the session's display, with
    the chat client's variables in the session's environment."""
    home = session.out_dir / f"{kind}-home"
    shutil.rmtree(home, ignore_errors=True)
    home.mkdir(parents=True)
    session.env.update({"XDG_CONFIG_HOME": str(home / "config"), "XDG_DATA_HOME": str(home / "data"),
                        "XDG_CACHE_HOME": str(home / "cache"), "HOME": str(home)})
    # No session-wide settings service here: GSettings keeps ibus's in memory.
    session.env["GSETTINGS_BACKEND"] = "memory"
    _start_bus(session, home)
    (_start_fcitx5 if kind == "fcitx5" else _start_ibus)(session, home)
    session.env.update(CLIENT_ENV[kind])
    session.input_method = kind


def open_page_with(session, kind):
    """linux_session.open_page with the input method started before Chromium,
    which loads its input method module at start."""
    L._start_xvfb(session)
    start(session, kind)
    session.chat = chat_server.serve(session.out_dir)
    L._start_chromium(session)


def xdotool(session, *args):
    subprocess.run(["xdotool", *map(str, args)], env=session.env, check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def focus_input_box(session):
    xdotool(session, "mousemove", *session.input_point, "click", "1")
    time.sleep(0.3)


def switch_to_pinyin(session):
    focus_input_box(session)
    if session.input_method == "fcitx5":
        _call(session, FCITX, "/controller", "org.fcitx.Fcitx.Controller1.Activate")
    else:
        _set_ibus_engine(session)
    time.sleep(0.3)


def switch_to_english(session):
    focus_input_box(session)
    if session.input_method == "fcitx5":
        _call(session, FCITX, "/controller", "org.fcitx.Fcitx.Controller1.Deactivate")
    else:
        # libpinyin's own English mode: Shift alone toggles it.
        xdotool(session, "key", "shift")
    time.sleep(0.3)


def im_state(session):
    """fcitx5's State() of the input box (0 no input context, 1 off, 2 on);
    ibus's engine name."""
    focus_input_box(session)
    if session.input_method == "fcitx5":
        out = _call(session, FCITX, "/controller", "org.fcitx.Fcitx.Controller1.State")
        return out.split()[-1]
    return _run(session, "ibus", "engine")[1].strip()


def prove_key_path(session):
    """With Pinyin on, "nihao" and a space must give 你好: the input method is
    in the chat client's key path, so what follows cannot pass without it."""
    focus_input_box(session)
    before = len(S.sent_lines(session))
    xdotool(session, "type", "--delay", "30", "nihao")
    time.sleep(0.3)
    xdotool(session, "key", "space")
    time.sleep(0.3)
    xdotool(session, "key", "Return")
    try:
        S.wait_until(lambda: len(S.sent_lines(session)) > before, 10, "the Pinyin probe to be sent")
    except S.HarnessError:
        xdotool(session, "key", "Escape", "ctrl+a", "BackSpace")
        return ""
    return S.sent_lines(session)[before]
