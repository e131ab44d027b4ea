#include "window_guard.h"

#include <iostream>

#include "desktop/console.h"

// A window moved, reopened or covered for good would otherwise be refused in
// silence after its one warning.
constexpr std::uint64_t reminderAfterMilliseconds = 60000;

static void warn(const char* warning) {
    std::cout << std::flush;
    std::cerr << warning << std::flush;
}

// A failed check warns on standard error unless it has warned since it last
// passed; a check that passes arms its warning again. While any check
// refuses, the refusal lasts; once it has lasted a minute the reminder is
// given, and again only after every check has passed in between.
static bool check(WindowIdentity recorded, WindowIdentity now, bool& warned, LastingRefusal& lasting,
                  const char* warning) {
    if (recorded == now) {
        if (warned && --lasting.refusing == 0) lasting.reminded = false;
        warned = false;
        return true;
    }
    if (!warned) {
        warn(warning);
        warned = true;
        if (lasting.refusing++ == 0) lasting.sinceMs = GetTickMilliseconds();
    }
    if (!lasting.reminded && GetTickMilliseconds() - lasting.sinceMs >= reminderAfterMilliseconds) {
        warn("[WARNING]聊天窗口已变化或被遮挡 持续60秒 如已移动或重新打开聊天窗口 请重新启动本程序校准\n\n");
        lasting.reminded = true;
    }
    return false;
}

bool ProbeWindowStays(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.messageWindow == unknownWindow || !settings.windowPlacesKnown) return true;
    return check(settings.messageWindow, GetTopLevelWindowAt(settings.messageCoord), warned.probeWindow,
                 warned.lasting, "[WARNING]消息位置不在校准时的聊天窗口上 跳过\n\n");
}

bool InputWindowStays(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.inputWindow == unknownWindow || !settings.windowPlacesKnown) return true;
    return check(settings.inputWindow, GetTopLevelWindowAt(settings.inputCoord), warned.inputWindow,
                 warned.lasting, "[WARNING]输入框位置不在校准时的聊天窗口上 不发送回复\n\n");
}

bool FocusStays(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.inputWindow == unknownWindow) return true;
    return check(settings.inputWindow, GetFocusedTopLevelWindow(), warned.focus,
                 warned.lasting, "[WARNING]聊天窗口失去焦点 回复未发送\n\n");
}

bool MessageWindowFocused(const CalibrationSettings& settings, GuardWarnings& warned) {
    if (settings.messageWindow == unknownWindow) return true;
    return check(settings.messageWindow, GetFocusedTopLevelWindow(), warned.messageFocus, warned.lasting,
                 "[WARNING]聊天窗口不在前台 未复制消息\n\n");
}
