// A chat window of the RichEdit family, as many Windows chat clients are
// built: the messages in a read-only RichEdit (msftedit), each message line a
// paragraph with a coloured background (incoming on the left, sent on the
// right), and a RichEdit input box that sends on Enter (Shift+Enter breaks
// the line; a typed line feed is dropped). A triple click selects one
// paragraph, so a message of several lines is read as its last line.
//
//   tessuvo-richedit-chat.exe [--inbox DIR] [--transcript FILE] [--events FILE]
//                             [--paragraph-mark] [--drop-injected] [--ctrl-enter-sends]
//
// --paragraph-mark    a copied message ends with its paragraph mark ("\r")
// --drop-injected     low-level hooks drop injected clicks on the window and
//                     injected keys while it is in front (LLMHF_INJECTED,
//                     LLKHF_INJECTED), as for a chat above the sender's
//                     integrity level; logged as "dropped-click"/"dropped-key"
// --ctrl-enter-sends  Ctrl+Enter sends and Enter breaks the line
//
// DIR, FILE: as for tessuvo-demo-chat.exe (inbox of "*.msg" files, transcript,
// event log with "ready probe=X,Y input=X,Y ...", "appear", "copy", "send").
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "chat_log.h"
#include "injected_input_filter.h"
#include "richedit_chat.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    RichEditChat chat;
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
        else if (name == L"--paragraph-mark") chat.modes.paragraphMark = true;
        else if (name == L"--drop-injected") chat.modes.dropInjected = true;
        else if (name == L"--ctrl-enter-sends") chat.modes.ctrlEnterSends = true;
    }
    if (arguments != nullptr) LocalFree(arguments);

    openChatLog(chat.log, transcriptPath, eventsPath);
    if (openRichEditChat(instance, chat) == nullptr) return 1;
    if (chat.modes.dropInjected && !startDroppingInjectedInput(chat.window, chat.log)) return 2;

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    stopDroppingInjectedInput();
    return 0;
}
