/*
 * Builds the keymap text for the virtual keyboard: a fixed set of keys, then one key for each
 * spare keysym. addKey grows the key code and symbol sections side by side; KeymapText joins them,
 * has libxkbcommon compile the result and returns the compiled form, or an empty string on
 * failure. KeysymOfCharacter turns a character into a keysym, the form in which that list is
 * given.
 */
#include "keymap_text.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>

static void addKey(std::string& codes, std::string& symbols, const char* name, std::uint32_t evdev,
                   const char* keysyms) {
    // XKB key codes are evdev codes plus 8: 30 is written as 38.
    codes += "  <" + std::string(name) + "> = " + std::to_string(evdev + 8) + ";\n";
    symbols += "  key <" + std::string(name) + "> { [ " + keysyms + " ] };\n";
}

std::string KeymapText(const std::vector<std::uint32_t>& spareKeysyms) {
    std::string codes;
    std::string symbols;
    addKey(codes, symbols, "LCTL", EvdevControl, "Control_L");
    addKey(codes, symbols, "LFSH", EvdevShift, "Shift_L");
    addKey(codes, symbols, "RTRN", EvdevReturn, "Return");
    addKey(codes, symbols, "TAB", EvdevTab, "Tab");
    addKey(codes, symbols, "END", EvdevEnd, "End");
    addKey(codes, symbols, "DELE", EvdevDelete, "Delete");
    addKey(codes, symbols, "AC01", EvdevA, "a, A");
    addKey(codes, symbols, "AB03", EvdevC, "c, C");
    addKey(codes, symbols, "AB04", EvdevV, "v, V");
    // Keysyms past spareKeys are left out; the first one becomes key T000 on spareKeyCodes[0].
    for (std::size_t i = 0; i < spareKeysyms.size() && i < spareKeys; ++i) {
        char name[8];
        char keysym[40];
        std::snprintf(name, sizeof name, "T%03zu", i);
        // A keysym without a name fails the whole keymap rather than leaving a key silently
        // missing.
        if (xkb_keysym_get_name(spareKeysyms[i], keysym, sizeof keysym) <= 0) return std::string();
        addKey(codes, symbols, name, spareKeyCodes[i], keysym);
    }
    symbols += "  modifier_map Control { <LCTL> };\n  modifier_map Shift { <LFSH> };\n";
    const std::string text = "xkb_keymap {\n xkb_keycodes \"tessuvo\" {\n  minimum = 8;\n  maximum = 255;\n" + codes +
                             " };\n xkb_types \"tessuvo\" { include \"complete\" };\n"
                             " xkb_compat \"tessuvo\" { include \"complete\" };\n"
                             " xkb_symbols \"tessuvo\" {\n" + symbols + " };\n};\n";
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context == nullptr) return std::string();
    xkb_keymap* keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string compiled;
    if (keymap != nullptr) {
        // Written out again after compiling, the text has its includes resolved, so the compositor
        // needs no files for them. The string is the caller's to free.
        char* full = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (full != nullptr) compiled = full;
        std::free(full);
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return compiled;
}

std::uint32_t KeysymOfCharacter(char32_t character) {
    // The plain conversion would give Linefeed, which is a different keysym from Return.
    if (character == '\n') return XKB_KEY_Return;
    if (character == '\t') return XKB_KEY_Tab;
    return xkb_utf32_to_keysym(character);
}
