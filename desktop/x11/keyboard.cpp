// Key presses and two-key chords by virtual key: the driver's code becomes a
// keysym, and the keysym the keycode that carries it in the current keymap.
#include <X11/extensions/XTest.h>

#include <initializer_list>

#include "desktop/input.h"
#include "input_report.h"
#include "key_lookup.h"
#include "x_connection.h"

// Presses the keys in order and releases them in reverse order.
static bool pressChord(std::initializer_list<std::uint16_t> vkCodes) {
    Display* display = SharedDisplay();
    if (display == nullptr) return false;
    KeyCode keycodes[2] = {0, 0};
    std::size_t count = 0;
    for (std::uint16_t vkCode : vkCodes) {
        KeySym keysym = KeysymForVirtualKey(vkCode);
        KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (keycode == 0 || count == 2) return false;
        keycodes[count++] = keycode;
    }
    bool queued = true;
    for (std::size_t i = 0; i < count; ++i) {
        queued = XTestFakeKeyEvent(display, keycodes[i], True, CurrentTime) != 0 && queued;
    }
    for (std::size_t i = count; i-- > 0;) {
        queued = XTestFakeKeyEvent(display, keycodes[i], False, CurrentTime) != 0 && queued;
    }
    return SyncWithoutError(display) && queued;
}

// The extended flag tells apart Windows keys that share a virtual-key code;
// X keysyms are distinct already.
bool SimulateKeyPress(std::uint16_t vkCode, bool) {
    return ReportInput(pressChord({vkCode}), nullptr, keyboardFailureLine);
}

bool SimulateHotkey(std::uint16_t vk1, std::uint16_t vk2) {
    return ReportInput(pressChord({vk1, vk2}), nullptr, keyboardFailureLine);
}
