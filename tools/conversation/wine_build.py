"""The Windows build as the harness runs it under Wine: where its programs
are, how a path looks to them, the build's documentation address, and the
Wine prefix they run in.
"""

import os
import subprocess
from pathlib import Path

from child_processes import HarnessError

ROOT = Path(__file__).resolve().parents[2]
# Runs side by side need prefixes of their own: a session's end stops its
# prefix's server, which would end the other run's programs too.
PREFIX = Path(os.environ.get("TESSUVO_WINE_PREFIX") or ROOT / "build" / "wineprefix-conversation")


def wine_path(path):
    """The path as a Windows program sees it through Wine's Z: drive."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def find_executable(build_dir, name):
    for candidate in (build_dir / name, build_dir / "driver" / name, build_dir / "demo" / name):
        if candidate.is_file():
            return candidate
    raise HarnessError(f"{name} not found under {build_dir}; build the windows preset first")


def build_default(build_dir):
    """Builds (or brings up to date) the programs of a run in build/windows, so
    that a harness named in the README works on a fresh clone; a build folder
    given by the caller is taken as it is."""
    if Path(build_dir).resolve() == (ROOT / "build" / "windows").resolve():
        subprocess.run([str(ROOT / "tools" / "build-preset.sh"), "windows", "tessuvo-demo-programs"], check=True)


def docs_url(build_dir):
    """The documentation address the build put at the end of the help reply."""
    cache = build_dir / "CMakeCache.txt"
    for line in cache.read_text(encoding="utf-8", errors="replace").splitlines():
        if line.startswith("TESSUVO_DOCS_URL:"):
            return line.split("=", 1)[1]
    raise HarnessError(f"TESSUVO_DOCS_URL missing from {cache}")


def _prepare_prefix(session):
    if (session.prefix / "system.reg").exists():
        return
    session.prefix.mkdir(parents=True, exist_ok=True)
    print(f"creating the Wine prefix {session.prefix} (once)", flush=True)
    with open(session.out_dir / "wineboot.log", "wb") as log:
        subprocess.run(["wineboot", "-i"], env=session.env, stdout=log, stderr=subprocess.STDOUT, timeout=300)
        subprocess.run(["wineserver", "-w"], env=session.env, stdout=log, stderr=subprocess.STDOUT, timeout=120)
