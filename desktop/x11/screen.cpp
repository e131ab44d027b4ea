// The colour of one screen pixel as "#RRGGBB", or an error text. The root
// window is read over the kept connection; when it cannot be read (XWayland
// without a root window of its own), the top-level window under the point is.
#include <X11/Xutil.h>

#include <cstdio>

#include "desktop/screen.h"
#include "x_connection.h"

static XImage* readPixel(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    TakeXError();
    return image;
}

static XImage* readTopLevelPixel(Display* display, Window root, int x, int y) {
    int rootX = 0;
    int rootY = 0;
    Window topLevel = None;
    if (!XTranslateCoordinates(display, root, root, x, y, &rootX, &rootY, &topLevel) || topLevel == None) {
        return nullptr;
    }
    int windowX = 0;
    int windowY = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, root, topLevel, x, y, &windowX, &windowY, &child)) return nullptr;
    return readPixel(display, topLevel, windowX, windowY);
}

// A colour component from the bits that mask selects, scaled to 0..255.
static unsigned componentOf(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    unsigned long bits = mask >> shift;
    unsigned long value = (pixel & mask) >> shift;
    return static_cast<unsigned>(value * 255 / bits);
}

static void colourOf(Display* display, XImage* image, unsigned& red, unsigned& green, unsigned& blue) {
    unsigned long pixel = XGetPixel(image, 0, 0);
    if (image->red_mask != 0 && image->green_mask != 0 && image->blue_mask != 0) {
        red = componentOf(pixel, image->red_mask);
        green = componentOf(pixel, image->green_mask);
        blue = componentOf(pixel, image->blue_mask);
        return;
    }
    // An indexed visual: the colour map holds the colour.
    XColor colour{};
    colour.pixel = pixel;
    XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
    red = colour.red >> 8;
    green = colour.green >> 8;
    blue = colour.blue >> 8;
}

std::string GetPixelColorHex(int x, int y) {
    Display* display = SharedDisplay();
    if (display == nullptr) return "#ERROR";
    Window root = DefaultRootWindow(display);
    // Once the root failed for a point on the screen, it cannot be read at all.
    static bool rootUnreadable = false;
    XImage* image = rootUnreadable ? nullptr : readPixel(display, root, x, y);
    if (image == nullptr) {
        bool onScreen = x >= 0 && y >= 0 && x < DisplayWidth(display, DefaultScreen(display)) &&
                        y < DisplayHeight(display, DefaultScreen(display));
        if (onScreen) rootUnreadable = true;
        image = readTopLevelPixel(display, root, x, y);
    }
    if (image == nullptr) return "#INVALID";
    unsigned red = 0;
    unsigned green = 0;
    unsigned blue = 0;
    colourOf(display, image, red, green, blue);
    XDestroyImage(image);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
    return text;
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool CompositingManagerRuns() {
    Display* display = SharedDisplay();
    if (display == nullptr) return false;
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
    Atom selection = XInternAtom(display, name, False);
    return selection != None && XGetSelectionOwner(display, selection) != None;
}
