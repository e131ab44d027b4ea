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

#include <string>

#include "chat_arguments.h"
#include "chat_log.h"
#include "injected_input_filter.h"
#include "richedit_chat.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    RichEditChat chat;
    const ChatArguments arguments = readChatArguments();
    chat.inboxDirectory = arguments.inbox;
    chat.modes.paragraphMark = arguments.flags.count(L"--paragraph-mark") != 0;
    chat.modes.dropInjected = arguments.flags.count(L"--drop-injected") != 0;
    chat.modes.ctrlEnterSends = arguments.flags.count(L"--ctrl-enter-sends") != 0;

    openChatLog(chat.log, arguments.transcript, arguments.events);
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
