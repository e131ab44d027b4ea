"""What the desktop shows, read with grim as root: screenshots and single
pixels.
"""

import subprocess

from sway_clients import root_env


def grim(sway, path, region=None):
    """A screenshot of the output (or of region (x, y, width, height)) to `path`; True when saved."""
    geometry = ["-g", f"{region[0]},{region[1]} {region[2]}x{region[3]}"] if region else []
    try:
        result = subprocess.run(["grim", *geometry, str(path)], env=root_env(sway), capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return False
    return result.returncode == 0


def pixel(sway, x, y):
    """The colour "#RRGGBB" at (x, y) in layout coordinates, read with grim; "" when it cannot be read."""
    try:
        result = subprocess.run(["grim", "-g", f"{x},{y} 1x1", "-s", "1", "-t", "ppm", "-"], env=root_env(sway),
                                capture_output=True, timeout=20)
    except (OSError, subprocess.SubprocessError):
        return ""
    data = result.stdout
    if result.returncode != 0 or not data.startswith(b"P6"):
        return ""
    # The header is "P6", width, height and the maximum value, each after white space.
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    red, green, blue = data[at + 1:at + 4]
    return f"#{red:02X}{green:02X}{blue:02X}"
