#include "startup_dialogue.h"

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "desktop/console.h"
#include "desktop/display_scale.h"
#include "desktop/edition.h"
#include "desktop/input.h"
#include "desktop/screen.h"
#include "desktop/window.h"
#include "chat_actions.h"
#include "held_desktop_turn.h"

void CountDown(int seconds) {
    for (int value = seconds; value >= 1; --value) {
        std::cout << "[INFO]倒计时：" << value << "\n" << std::flush;
        WaitMilliseconds(1000);
    }
    std::cout << "\n" << std::flush;
}

static void PrintBanner() {
    std::cout << "\n"
              << "TessuvoV1.0\n"
              << "由Quorvane开发 保留所有权利\n"
              << "Copyright (C) 2026 Quorvane. All rights reserved.\n"
              << "------------------\n\n"
              << std::flush;
}

// 您的DPI：1.25(125%): the factor with two decimals, then the single-precision
// percentage rounded to a whole number. Formatted aside so that std::cout keeps
// its default number format.
static void PrintDpiReport(float scale) {
    std::ostringstream line;
    line << "您的DPI：" << std::fixed << std::setprecision(2) << scale << "("
         << std::setprecision(0) << scale * 100.0f << "%)\n\n";
    std::cout << line.str() << std::flush;
}

static void PrintPlacementInstruction() {
    std::cout << "\n"
              << "请将鼠标放在这条消息的左下角空白部分\n"
              << "    ┏-------------------┓\n"
              << "    |     a message     |\n"
              << "    ┗-↑-----------------┛\n"
              << "    这个位置\n\n"
              << std::flush;
}

// The probe's colour is read with the pointer away from the bubble, since a
// chat client may highlight the row under the pointer and that colour would
// never show again. The place: the top edge of the screen straight above the
// probe, off every message row, and at least 100 pixels from the left edge,
// away from the corners where desktops open overviews or menus on hover. The
// pointer goes back where the operator had it.
static std::string SampleProbeColourWithThePointerAway(Coord probe) {
    const Coord operatorPointer = GetCurrentMouseCoord();
    PlaceCursor(std::max(probe.x, 100), 0);
    WaitMilliseconds(150);  // for the client to drop its hover highlight
    const std::string colour = GetPixelColorHex(probe.x, probe.y);
    PlaceCursor(operatorPointer.x, operatorPointer.y);
    return colour;
}

// What the operator is told when no colour could be read at the probe.
static const char* ColourNotReadLine(ColourReadFailure failure) {
    switch (failure) {
        case ColourReadFailure::nativeWaylandWindow:
            return "[ERROR]该位置是Wayland原生窗口 本程序无法读取或操作 "
                   "请让聊天软件在XWayland下运行（如Chromium或Electron应用加启动参数 --ozone-platform=x11）后重新校准\n\n";
        case ColourReadFailure::unexplained:
            break;
    }
    return "[ERROR]无法读取该位置的颜色 请重新放置鼠标\n\n";
}

// Where the desktop tells only which window has the focus, the chat window is
// the one that a click into the input box brings to the front: the operator
// has just been asked to keep it on top. A chat already in front keeps the
// focus, and the wait then ends without a change.
static WindowIdentity WindowThatAClickBringsToTheFront(Coord point) {
    const HeldDesktopTurn turn;
    const WindowIdentity before = GetFocusedTopLevelWindow();
    if (!ClickAt(point, 20)) return unknownWindow;
    for (int waited = 0; waited < 500 && GetFocusedTopLevelWindow() == before; waited += 10) WaitMilliseconds(10);
    return GetFocusedTopLevelWindow();
}

static void LearnTheChatWindowFromTheFocus(CalibrationSettings& settings) {
    settings.windowPlacesKnown = false;
    std::cout << "[INFO]单击输入框以识别聊天窗口\n\n" << std::flush;
    const WindowIdentity chat = WindowThatAClickBringsToTheFront(settings.inputCoord);
    settings.messageWindow = chat;
    settings.inputWindow = chat;
    if (chat == unknownWindow) {
        std::cerr << "[WARNING]无法识别聊天窗口 回复前不做窗口检查\n\n" << std::flush;
    } else {
        std::cerr << "[WARNING]本桌面不告知鼠标位置下的窗口 回复前只检查聊天窗口是否在前台\n\n" << std::flush;
    }
}

static void ReportStartupFailure(const char* reason) {
    std::cerr << reason << std::flush;
    std::cerr << "[ERROR]程序错误结束 退出码：" << startupFailureExitStatus << " 请参阅官方文档"
              << std::flush;
    std::cout << "\n\n------------------\n" << std::flush;
    // Keeps a console window that the program opened from closing at once.
    std::cout << "防止窗口直接退出 请按任意键继续\n" << std::flush;
    WaitForKey();
}

std::optional<CalibrationSettings> RunStartupDialogue(bool otherInstancesRun) {
    SwitchConsoleToUtf8();
    DisableQuickEditMode();
    PrintBanner();
    if (const char* edition = DesktopEditionLine()) std::cout << edition << std::flush;
    if (otherInstancesRun) std::cout << "[INFO]本机上的其他Tessuvo实例将与本实例轮流操作桌面\n\n" << std::flush;

    std::cout << "[INFO]正在识别DPI缩放比例...\n\n" << std::flush;
    dpi = GetDPIScale();
    PrintDpiReport(dpi);

    std::cout << "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n" << std::flush;
    WaitForKey();
    PrintPlacementInstruction();

    CalibrationSettings settings;
    // An error text recorded as the bubble's colour would match every later
    // failed read there: the probe is placed again until a colour is read.
    for (;;) {
        {
            // Instances already running keep off the pointer while the
            // operator places it (a stuck one is not waited for long).
            const HeldDesktopTurn turn;
            std::cout << "[INFO]10s后将记录鼠标位置\n" << std::flush;
            CountDown(10);
            settings.messageCoord = GetCurrentMouseCoord();
            settings.messageWindow = GetTopLevelWindowAt(settings.messageCoord);
            std::cout << "[INFO]鼠标位置已记录\n\n" << std::flush;
        }

        const HeldDesktopTurn turn;
        std::cout << "[INFO]请不要移动页面 3s后将记录位置颜色\n" << std::flush;
        CountDown(3);
        settings.messageCoordColor = SampleProbeColourWithThePointerAway(settings.messageCoord);
        if (!IsColourErrorText(settings.messageCoordColor)) break;
        std::cerr << ColourNotReadLine(WhyNoColourWasRead()) << std::flush;
    }
    std::cout << "[INFO]位置颜色已记录\n\n" << std::flush;
    // A compositor that dims the chat once the focus moves to it would hide
    // the recorded colour for good.
    if (CompositingManagerRuns()) {
        std::cout << "[INFO]检测到窗口合成器 请关闭其对非活动窗口的变暗或透明效果 否则消息位置的颜色会随焦点变化\n\n"
                  << std::flush;
    }

    std::cout << "请将鼠标放在输入框的任意位置\n\n" << std::flush;
    {
        const HeldDesktopTurn turn;
        std::cout << "[INFO]5s后将记录鼠标位置\n" << std::flush;
        CountDown(5);
        settings.inputCoord = GetCurrentMouseCoord();
    }
    settings.inputWindow = GetTopLevelWindowAt(settings.inputCoord);
    std::cout << "[INFO]鼠标位置已记录\n\n" << std::flush;
    const bool onlyTheFocusIsTold = WhatTheDesktopTellsOfWindows() == WindowKnowledge::focusOnly;
    if (!onlyTheFocusIsTold && (settings.messageWindow == unknownWindow || settings.inputWindow == unknownWindow)) {
        std::cerr << "[WARNING]无法识别聊天窗口 回复前不做窗口检查\n\n" << std::flush;
    }
    if (WindowRunsAtHigherIntegrity(settings.inputCoord)) {
        std::cerr << "[WARNING]聊天窗口以更高权限运行 本程序的点击和按键会被系统拦截 "
                     "请以相同权限（如管理员身份）运行本程序\n\n"
                  << std::flush;
    }

    std::cout << "[INFO]信息采集成功\n" << std::flush;
    std::cout << "请务必不要更改QQ应用的位置与布局 否则请重新运行本程序\n\n" << std::flush;
    std::cout << "请输入循环间隔时间（单位：ms 建议1000）：" << std::flush;

    // Formatted input: leading white space and empty lines are skipped, the
    // number ends before the first character that cannot continue it, and a
    // missing digit, the end of input or a value outside 32 bits fails.
    std::int32_t intervalTime = 0;
    const bool intervalRead = static_cast<bool>(std::cin >> intervalTime);
    std::cout << "\n\n" << std::flush;
    if (!intervalRead) {
        ReportStartupFailure("[ERROR]输入的不是有效整数\n\n");
        return std::nullopt;
    }
    // A negative count would reach Sleep as a wait of weeks, or for ever.
    if (intervalTime < 0) {
        ReportStartupFailure("[ERROR]循环间隔时间不能为负数\n\n");
        return std::nullopt;
    }
    settings.intervalTime = intervalTime;

    std::cout << "请务必保持QQ应用处于最顶层 可将此窗口移至角落 准备好后按任意键正式运行机器人\n"
              << std::flush;
    WaitForKey();
    std::cout << "\n" << std::flush;
    if (onlyTheFocusIsTold) LearnTheChatWindowFromTheFocus(settings);
    std::cout << "[INFO]进入主函数\n\n" << std::flush;
    return settings;
}
