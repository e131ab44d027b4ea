#include "polling_cycle.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "chat_actions.h"
#include "desktop/clipboard.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "desktop/screen.h"

// "顶替": left on the clipboard after every read, so that a copy gesture that
// copies nothing yields a text that is not a command.
static const WideString placeholderText = {static_cast<WideChar>(0x9876), static_cast<WideChar>(0x66FF)};

static void CopyMessageAt(Coord messageCoord) {
    // A triple click selects the whole bubble; the pauses give the chat client
    // time to select and to fill the clipboard.
    ClickAt(messageCoord, 200);
    SimulateMouseClick();
    SimulateMouseClick();
    WaitMilliseconds(100);
    SimulateHotkey(KeyControl, KeyC);
    WaitMilliseconds(80);
}

void RunPollingPass(const CalibrationSettings& settings, CommandLibrary& passphraseMap) {
    WaitMilliseconds(static_cast<std::uint32_t>(settings.intervalTime));
    if (GetPixelColorHex(settings.messageCoord.x, settings.messageCoord.y) !=
        settings.messageCoordColor) {
        return;
    }

    CopyMessageAt(settings.messageCoord);
    const Data cbt = GetClipboardText();
    if (!CopyTextToClipboard(placeholderText)) {
        std::cerr << "[WARNING]文本复制失败\n\n" << std::flush;
    }
    if (!cbt.success) {
        std::cerr << "[ERROR]" << cbt.message << "\n\n" << std::flush;
        return;
    }

    const std::string& message = cbt.message;
    std::cout << "[INFO]" << "收到消息：" << message << "\n" << std::flush;
    if (message.empty() || message[0] != '/') {
        std::cout << "[INFO]" << "消息首位非'/' 该消息非指令消息 跳过" << "\n\n" << std::flush;
        return;
    }

    const std::string passphrase = message.substr(1);
    std::cout << "[INFO]消息首位为'/' 该消息为指令消息\n" << std::flush;
    std::cout << "[INFO]指令内容：" << passphrase << "\n" << std::flush;
    std::cout << "[INFO]根据指令库自动回复\n\n" << std::flush;

    const Coord inputCoord = settings.inputCoord;
    const std::string reply = EvaluateCommand(
        passphrase, passphraseMap,
        [inputCoord](const std::string& line) { SendChatLine(inputCoord, line); },
        [](int milliseconds) {
            WaitMilliseconds(milliseconds > 0 ? static_cast<std::uint32_t>(milliseconds) : 0);
        });
    SendChatLine(inputCoord, reply);
}

void RunPollingCycle(const CalibrationSettings& settings) {
    CommandLibrary passphraseMap = NewCommandLibrary();
    for (;;) {
        RunPollingPass(settings, passphraseMap);
    }
}
