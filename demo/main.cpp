// A small chat window that behaves like the chat client as far as the
// responder relies on it: incoming messages as bubbles on the left with a blank
// lower-left corner, a triple click selects a bubble's text and Ctrl+C copies
// it, a click focuses the input box and Enter sends its line.
//
//   tessuvo-demo-chat.exe [--inbox DIR] [--transcript FILE] [--events FILE]
//                         [--slow-copy] [--late-copy] [--hover] [--plain-view] [--call-decoy]
//
// DIR is polled for "*.msg" files, each one incoming message. FILE paths get
// the transcript and the timestamped event log. The flags make it behave like
// harder real clients (see ChatModes); --call-decoy works with a running
// tessuvo-decoy.exe --take-focus-when-called.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "chat_font.h"
#include "chat_log.h"
#include "chat_state.h"
#include "chat_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ChatState chat;
    std::wstring transcriptPath;
    std::wstring eventsPath;
    int argumentCount = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &argumentCount);
    for (int i = 1; arguments != nullptr && i < argumentCount; ++i) {
        const std::wstring name = arguments[i];
        const bool hasValue = i + 1 < argumentCount;
        if (name == L"--inbox" && hasValue) chat.inboxDirectory = arguments[++i];
        else if (name == L"--transcript" && hasValue) transcriptPath = arguments[++i];
        else if (name == L"--events" && hasValue) eventsPath = arguments[++i];
        else if (name == L"--slow-copy") chat.modes.slowCopy = true;
        else if (name == L"--late-copy") chat.modes.lateCopy = true;
        else if (name == L"--hover") chat.modes.hover = true;
        else if (name == L"--plain-view") chat.modes.plainView = true;
        else if (name == L"--call-decoy") chat.modes.callDecoy = true;
    }
    if (arguments != nullptr) LocalFree(arguments);

    openChatLog(chat.log, transcriptPath, eventsPath);
    chat.font = createChatFont();
    if (openChatWindow(instance, chat) == nullptr) return 1;

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(chat.font);
    return 0;
}
