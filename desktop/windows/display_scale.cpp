// The display scale factor: detection from the window, screen and registry
// sources, cached in cachedScale.
#include "desktop/display_scale.h"

#include "platform.h"

using GetDpiForWindowFunc = UINT(WINAPI*)(HWND);

// Looked up by name: older Windows versions do not export it.
static bool scaleFromWindow() {
    HMODULE user32 = LoadLibraryW(WIDE("user32.dll"));
    if (user32 == nullptr) return false;
    bool found = false;
    FARPROC proc = GetProcAddress(user32, "GetDpiForWindow");
    if (proc != nullptr) {
        // void (*)() is the neutral function pointer type between the two.
        auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunc>(reinterpret_cast<void (*)()>(proc));
        UINT value = getDpiForWindow(GetDesktopWindow());
        if (value != 0) {
            cachedScale = static_cast<float>(value) / 96.0f;
            found = true;
        }
    }
    FreeLibrary(user32);
    return found;
}

static bool scaleFromScreen() {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    int logPixels = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (logPixels <= 96) return false;
    cachedScale = static_cast<float>(logPixels) / 96.0f;
    return true;
}

static void scaleFromRegistry() {
    cachedScale = 1.0f;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WIDE("Control Panel\\Desktop\\WindowMetrics"), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    // Cleared first: a stored value shorter than 4 bytes fills only its own bytes.
    DWORD value = 0;
    DWORD size = sizeof value;
    LSTATUS status = RegQueryValueExW(key, WIDE("AppliedDPI"), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                      &size);
    // A stored 0 would make every position 0 and the reverse conversions divide
    // by zero: it counts as a failed read.
    if (status == ERROR_SUCCESS && value != 0) cachedScale = static_cast<float>(value) / 96.0f;
    RegCloseKey(key);
}

float GetDPIScale() {
    if (cachedScale != 0.0f) return cachedScale;
    if (scaleFromWindow()) return cachedScale;
    if (scaleFromScreen()) return cachedScale;
    scaleFromRegistry();
    return cachedScale;
}
