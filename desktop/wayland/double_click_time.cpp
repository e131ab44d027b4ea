// A Wayland client learns no desktop-wide double-click time: Chromium and GTK
// count clicks within their own default of 500 ms as one multiple click.
#include "desktop/input.h"

std::uint32_t GetDoubleClickMilliseconds() { return 500; }
