#include "window_guard.h"

#include <iostream>

// A failed check warns on standard error unless it has warned since it last
// passed; a check that passes arms its warning again.
static bool check(WindowIdentity recorded, WindowIdentity now, bool& warned, const char* warning) {
    if (recorded == now) {
        warned = false;
        return true;
    }
    if (!warned) {
        std::cout << std::flush;
        std::cerr << warning << std::flush;
        warned = true;
    }
    return false;
}

bool ProbeWindowStays(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.messageWindow == unknownWindow) return true;
    return check(settings.messageWindow, GetTopLevelWindowAt(settings.messageCoord), warned.probeWindow,
                 "[WARNING]消息位置不在校准时的聊天窗口上 跳过\n\n");
}

bool InputWindowStays(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.inputWindow == unknownWindow) return true;
    return check(settings.inputWindow, GetTopLevelWindowAt(settings.inputCoord), warned.inputWindow,
                 "[WARNING]输入框位置不在校准时的聊天窗口上 不发送回复\n\n");
}

bool FocusStays(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.inputWindow == unknownWindow) return true;
    return check(settings.inputWindow, GetFocusedTopLevelWindow(), warned.focus,
                 "[WARNING]聊天窗口失去焦点 回复未发送\n\n");
}

bool MessageWindowFocused(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.messageWindow == unknownWindow) return true;
    return check(settings.messageWindow, GetFocusedTopLevelWindow(), warned.messageFocus,
                 "[WARNING]聊天窗口不在前台 未复制消息\n\n");
}
