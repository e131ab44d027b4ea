// On a Wayland session this program sees XWayland only: a native Wayland
// window (Chromium and Electron open one by themselves there) shows no pixels
// to it, takes none of its clicks or keys, and XWayland reports a stale
// pointer position over it. A colour that cannot be read there is that.
#include <cstdlib>

#include "desktop/screen.h"

ColourReadFailure WhyNoColourWasRead() {
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') return ColourReadFailure::nativeWaylandWindow;
    return ColourReadFailure::unexplained;
}
