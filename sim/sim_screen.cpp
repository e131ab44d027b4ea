// Simulated screen device contexts: scripted pixels and dots per inch, and a
// count of the contexts that are held.
#include "sim_internal.h"

// Hands out device contexts for the whole screen and answers colour and resolution queries from
// scripted values. A context is valid from GetDC until ReleaseDC, and this lookup lets the other
// functions note misuse and return their failure value outside that span. The private set knows
// which handles are held, while the counter in the shared state feeds the leak report, so both
// have to change together.
static bool knownDeviceContext(HDC dc) {
    return SimPrivate().deviceContexts.count(reinterpret_cast<std::uintptr_t>(dc)) != 0;
}

HDC GetDC(HWND window) {
    SimRecord("GetDC", SimHandleText(window));
    if (window != nullptr) SimError("GetDC for a window; only the whole screen is simulated");
    if (SimFails("GetDC")) return nullptr;
    std::uintptr_t handle = SimNewHandle();
    SimPrivate().deviceContexts.insert(handle);
    ++Sim().openDeviceContexts;
    return reinterpret_cast<HDC>(handle);
}

int ReleaseDC(HWND window, HDC dc) {
    SimRecord("ReleaseDC", SimHandleText(window) + "," + SimHandleText(dc));
    if (!knownDeviceContext(dc)) {
        SimError("ReleaseDC of a device context that is not held");
        return 0;
    }
    SimPrivate().deviceContexts.erase(reinterpret_cast<std::uintptr_t>(dc));
    --Sim().openDeviceContexts;
    return 1;
}

int GetDeviceCaps(HDC dc, int index) {
    SimRecord("GetDeviceCaps", SimHandleText(dc) + "," + std::to_string(index));
    if (!knownDeviceContext(dc)) {
        SimError("GetDeviceCaps on a device context that is not held");
        return 0;
    }
    return index == LOGPIXELSX ? Sim().logPixelsX : 0;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    SimRecord("GetPixel", SimHandleText(dc) + "," + std::to_string(x) + "," + std::to_string(y));
    if (!knownDeviceContext(dc)) {
        SimError("GetPixel on a device context that is not held");
        return CLR_INVALID;
    }
    if (SimFails("GetPixel")) return CLR_INVALID;
    // The callback is asked first. If it returns an empty optional, the lookup goes on to the
    // scripted pixels and ends at otherPixels as the default colour.
    if (Sim().onGetPixel) {
        if (const std::optional<COLORREF> shown = Sim().onGetPixel(x, y)) return *shown;
    }
    auto found = Sim().pixels.find({x, y});
    return found != Sim().pixels.end() ? found->second : Sim().otherPixels;
}

HWND GetDesktopWindow() {
    SimRecord("GetDesktopWindow", "");
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010));
}
