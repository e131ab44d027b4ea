// The colour of one screen pixel as "#RRGGBB", or an error text.
#include <iomanip>
#include <sstream>

#include "platform.h"
#include "desktop/screen.h"

std::string GetPixelColorHex(int x, int y) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return "#ERROR";
    COLORREF value = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    if (value == CLR_INVALID) return "#INVALID";
    BYTE red = GetRValue(value);
    BYTE green = GetGValue(value);
    BYTE blue = GetBValue(value);
    std::ostringstream text;
    text << '#' << std::hex << std::uppercase << std::setfill('0');
    // Written as numbers, not characters; the width lapses after each output.
    text << std::setw(2) << static_cast<unsigned>(red);
    text << std::setw(2) << static_cast<unsigned>(green);
    text << std::setw(2) << static_cast<unsigned>(blue);
    return text.str();
}

// The desktop window manager composes every window on Windows 8 and later
// and never dims one that loses the focus: nothing to warn about.
bool CompositingManagerRuns() { return false; }
