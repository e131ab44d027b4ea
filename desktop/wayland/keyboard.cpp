// Key presses and two-key chords by virtual key, through the program's own
// virtual keyboard and keymap.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "desktop/console.h"
#include "desktop/input.h"
#include "input_report.h"
#include "keymap_text.h"
#include "virtual_keyboard.h"
#include "wayland_connection.h"

static constexpr std::uint32_t firstKeyboardSettleMs = 200;

namespace {
// bound holds the spare keysyms of the keymap last uploaded. hasKeymap is needed beside it because
// the chords' keymap has an empty list, which would look the same as no keymap.
struct Keyboard {
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::vector<std::uint32_t> bound;
    bool hasKeymap = false;
};
}  // namespace

static Keyboard& keyboard() {
    static Keyboard kept;
    return kept;
}

// Hands the keymap over as a sealed memory file. An empty text, KeymapText's sign of failure, is
// refused before anything is sent.
static bool uploadKeymap(zwp_virtual_keyboard_v1* target, const std::string& text) {
    if (text.empty()) return false;
    const int fd = memfd_create("tessuvo-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    // The compositor maps the keymap with its terminating zero.
    const std::size_t size = text.size() + 1;
    // A new memory file has no length; without this, writing through the mapping would fault.
    bool written = ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (written) {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        written = memory != MAP_FAILED;
        if (written) {
            std::memcpy(memory, text.c_str(), size);
            munmap(memory, size);
        }
    }
    if (written) {
        // The write seal is refused while a writable shared mapping exists, so the munmap above
        // has to come first.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
        zwp_virtual_keyboard_v1_keymap(target, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    }
    // libwayland queued its own duplicate of the descriptor, so closing this one does not disturb
    // the request.
    close(fd);
    return written;
}

bool UseKeymap(const std::vector<std::uint32_t>& spareKeysyms) {
    WaylandDesktop* desktop = SharedDesktop();
    if (desktop == nullptr || desktop->keyboardManager == nullptr || desktop->seat == nullptr) return false;
    Keyboard& kept = keyboard();
    const bool fresh = kept.keyboard == nullptr;
    if (fresh) {
        kept.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(desktop->keyboardManager, desktop->seat);
    }
    // Order counts in this comparison, since a keysym's place in the list decides its key code.
    if (kept.hasKeymap && kept.bound == spareKeysyms) return true;
    if (!uploadKeymap(kept.keyboard, KeymapText(spareKeysyms))) return false;
    // Noted only after the upload succeeded, so a failed one leaves the record of the earlier
    // keymap as it was.
    kept.bound = spareKeysyms;
    kept.hasKeymap = true;
    if (fresh) {
        // The seat gains a keyboard: clients bind theirs and take the focus
        // before the first key can reach them.
        RoundTrip(desktop->display);
        WaitMilliseconds(firstKeyboardSettleMs);
    }
    return true;
}

// The caller works out the modifier mask, which goes out after each key. The requests may wait in
// the connection's buffer until SyncKeyboard.
bool SendKey(std::uint32_t evdev, bool press, std::uint32_t modifiersAfter) {
    Keyboard& kept = keyboard();
    if (!kept.hasKeymap) return false;
    zwp_virtual_keyboard_v1_key(kept.keyboard, EventTime(), evdev,
                                press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    zwp_virtual_keyboard_v1_modifiers(kept.keyboard, modifiersAfter, 0, 0, 0);
    return true;
}

void SyncKeyboard() {
    WaylandDesktop* desktop = SharedDesktop();
    if (desktop != nullptr) RoundTrip(desktop->display);
}

static std::uint32_t evdevOf(std::uint16_t vkCode) {
    switch (vkCode) {
        case KeyReturn: return EvdevReturn;
        case KeyControl: return EvdevControl;
        case KeyEnd: return EvdevEnd;
        case KeyC: return EvdevC;
        case KeyA: return EvdevA;
        case KeyV: return EvdevV;
        case KeyDelete: return EvdevDelete;
        default: return 0;
    }
}

// Presses the keys in order and releases them in reverse order, on the
// chords' keymap (a batch of typing may have left another one).
static bool pressChord(std::initializer_list<std::uint16_t> vkCodes) {
    std::uint32_t codes[2] = {0, 0};
    std::size_t count = 0;
    for (std::uint16_t vkCode : vkCodes) {
        const std::uint32_t code = evdevOf(vkCode);
        // Checked for all keys before the first event, so an unsupported or third key sends
        // nothing and leaves no key held.
        if (code == 0 || count == 2) return false;
        codes[count++] = code;
    }
    if (!UseKeymap({})) return false;
    std::uint32_t modifiers = 0;
    // Control then C: press Control with ControlMask, press C with it still set, release C with it
    // set, release Control with 0.
    for (std::size_t i = 0; i < count; ++i) {
        if (codes[i] == EvdevControl) modifiers |= ControlMask;
        SendKey(codes[i], true, modifiers);
    }
    for (std::size_t i = count; i-- > 0;) {
        if (codes[i] == EvdevControl) modifiers &= ~ControlMask;
        SendKey(codes[i], false, modifiers);
    }
    SyncKeyboard();
    return true;
}

bool SimulateKeyPress(std::uint16_t vkCode, bool) {
    return ReportInput(pressChord({vkCode}), nullptr, keyboardFailureLine);
}

// vk1 goes down first, so the modifier belongs there; with C first, C would be pressed without
// Control.
bool SimulateHotkey(std::uint16_t vk1, std::uint16_t vk2) {
    return ReportInput(pressChord({vk1, vk2}), nullptr, keyboardFailureLine);
}
