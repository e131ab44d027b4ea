// A small chat window that behaves like the chat client as far as the
// responder relies on it: incoming messages as bubbles on the left with a blank
// lower-left corner, a triple click selects a bubble's text and Ctrl+C copies
// it, a click focuses the input box and Enter sends its line. In the input box
// Ctrl+A selects the draft, Ctrl+C copies the selection and Delete or
// Backspace removes it, as in any edit box.
//
//   tessuvo-demo-chat.exe [--inbox DIR] [--transcript FILE] [--events FILE]
//                         [--left PIXELS] [--title TEXT]
//                         [--slow-copy] [--late-copy] [--hover] [--plain-view] [--call-decoy]
//                         [--drop-keys]
//
// --left puts the window's left edge there (0 by default) and --title names
// it, so that several chats can sit side by side on one screen.
// DIR is polled for "*.msg" files, each one incoming message. FILE paths get
// the transcript and the timestamped event log. The flags make it behave like
// harder real clients (see ChatModes); --call-decoy works with a running
// tessuvo-decoy.exe --take-focus-when-called.
#include <windows.h>

#include <string>

#include "chat_arguments.h"
#include "chat_font.h"
#include "chat_log.h"
#include "chat_state.h"
#include "chat_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ChatState chat;
    const ChatArguments arguments = readChatArguments();
    chat.inboxDirectory = arguments.inbox;
    chat.left = arguments.left;
    chat.title = arguments.title;
    chat.modes.slowCopy = arguments.flags.count(L"--slow-copy") != 0;
    chat.modes.hover = arguments.flags.count(L"--hover") != 0;
    chat.modes.plainView = arguments.flags.count(L"--plain-view") != 0;
    chat.modes.callDecoy = arguments.flags.count(L"--call-decoy") != 0;
    chat.modes.lateCopy = arguments.flags.count(L"--late-copy") != 0;
    chat.modes.dropKeys = arguments.flags.count(L"--drop-keys") != 0;

    openChatLog(chat.log, arguments.transcript, arguments.events);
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
