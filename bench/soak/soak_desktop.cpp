#include "soak_desktop.h"

#include <memory>

// Every failure the simulation can inject by name; those a polling pass never
// calls are in the draw all the same and must change nothing.
static const char* const platformFunctions[] = {
    "OpenClipboard", "EmptyClipboard", "GlobalAlloc",  "GlobalLock",     "SetClipboardData", "GetClipboardData",
    "GetDC",         "SetCursorPos",   "SendInput",    "malloc",         "GetCursorPos",     "LoadLibraryW",
    "GetProcAddress", "RegOpenKeyExW", "RegQueryValueExW", "_popen"};

const char* const injectionNames[] = {"function fails for a pass",         "function fails once at a random call",
                                      "SendInput inserts part of a batch", "GetPixel answers CLR_INVALID",
                                      "clipboard held by another program", "another window over the probe",
                                      "another window over the input box", "focus taken while typing"};

// Another window over point, above the chat window.
static void cover(POINT point) {
    Sim().windows.insert(Sim().windows.begin(), {otherHandle, point.x - 5, point.y - 5, point.x + 5, point.y + 5});
}

// Another window takes the foreground after the afterUnit-th unit typed after
// a click into the input box (0: right after the click), once.
static void stealFocus(int afterUnit, std::function<void(const std::vector<INPUT>&)> chatHook) {
    auto typed = std::make_shared<int>(-1);
    Sim().onSendInput = [typed, afterUnit, chatHook](const std::vector<INPUT>& records) {
        chatHook(records);
        if (records[0].type == INPUT_MOUSE && Sim().cursor.x == inputPoint.x && Sim().cursor.y == inputPoint.y) {
            *typed = 0;
        } else if (*typed >= 0 && records[0].type == INPUT_KEYBOARD && records[0].ki.wVk == VK_END) {
            ++*typed;
        } else {
            return;
        }
        if (*typed == afterUnit) {
            Sim().foregroundWindow = otherHandle;
            *typed = -2;  // once
        }
    };
}

InjectionKind inject(Random& r, const std::function<void(const std::vector<INPUT>&)>& chatHook) {
    const auto kind = static_cast<InjectionKind>(r.below(injectionKinds));
    switch (kind) {
        case failsThroughout: Sim().failing.insert(r.pick(platformFunctions)); break;
        case failsOnce: Sim().failingOnce[r.pick(platformFunctions)] = static_cast<unsigned>(1 + r.below(60)); break;
        case partialInput: Sim().sendInputInsertsAtMost = static_cast<UINT>(r.below(4)); break;
        case invalidPixel: Sim().pixels[{probe.x, probe.y}] = CLR_INVALID; break;
        case clipboardHeld: Sim().clipboardHeldElsewhere = true; break;
        case probeCovered: cover(probe); break;
        case inputCovered: cover(inputPoint); break;
        case focusStolen: stealFocus(static_cast<int>(r.below(8)), chatHook); break;
        case injectionKinds: break;
    }
    return kind;
}

void clearInjections(const std::function<void(const std::vector<INPUT>&)>& chatHook) {
    Sim().failing.clear();
    Sim().failingOnce.clear();
    Sim().sendInputInsertsAtMost.reset();
    Sim().clipboardHeldElsewhere = false;
    Sim().windows = {{chatHandle, 0, 0, 2000, 2000}};
    Sim().foregroundWindow = chatHandle;
    Sim().onSendInput = chatHook;
}

// Every input event reached the chat window.
bool onlyTheChatReached() {
    for (const SimInputBatch& batch : Sim().batches) {
        for (std::uintptr_t window : batch.reached) {
            if (window != chatHandle) return false;
        }
    }
    return true;
}
