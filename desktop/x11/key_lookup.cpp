/*
 * Turns a virtual-key code into a keysym by arithmetic for the unbroken runs of digits, letters
 * and function keys, and by a search through a small table for the rest.
 */
#include "key_lookup.h"

#include <X11/keysym.h>

namespace {
struct NamedKey {
    std::uint16_t vkCode;
    KeySym keysym;
};
}  // namespace

static constexpr NamedKey namedKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},    {0x0D, XK_Return},  {0x10, XK_Shift_L}, {0x11, XK_Control_L},
    {0x12, XK_Alt_L},     {0x1B, XK_Escape}, {0x20, XK_space},   {0x21, XK_Prior},   {0x22, XK_Next},
    {0x23, XK_End},       {0x24, XK_Home},   {0x25, XK_Left},    {0x26, XK_Up},      {0x27, XK_Right},
    {0x28, XK_Down},      {0x2D, XK_Insert}, {0x2E, XK_Delete},
};

KeySym KeysymForVirtualKey(std::uint16_t vkCode) {
    if (vkCode >= '0' && vkCode <= '9') return XK_0 + (vkCode - '0');
    // Letters go by their unshifted keysym: Ctrl+C is Control with the c key.
    if (vkCode >= 'A' && vkCode <= 'Z') return XK_a + (vkCode - 'A');
    // F1 to F12: 0x74 gives XK_F1 + 4, which is XK_F5.
    if (vkCode >= 0x70 && vkCode <= 0x7B) return XK_F1 + (vkCode - 0x70);
    for (const NamedKey& key : namedKeys) {
        if (key.vkCode == vkCode) return key.keysym;
    }
    return NoSymbol;
}
