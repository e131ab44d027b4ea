// A small chat window that behaves like the chat client as far as the
// responder relies on it: incoming messages as bubbles on the left with a blank
// lower-left corner, a triple click selects a bubble's text and Ctrl+C copies
// it, a click focuses the input box and Enter sends its line.
//
//   tessuvo-demo-chat.exe [--inbox DIR] [--transcript FILE] [--events FILE]
//
// DIR is polled for "*.msg" files, each one incoming message. FILE paths get
// the transcript and the timestamped event log.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "chat_log.h"
#include "chat_state.h"
#include "chat_window.h"

static int CALLBACK fontExists(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// The first installed face that has Chinese glyphs, or the default face.
static HFONT createChatFont() {
    const wchar_t* faces[] = {L"WenQuanYi Micro Hei", L"Noto Sans CJK SC", L"Microsoft YaHei", L"SimSun"};
    const wchar_t* chosen = L"Tahoma";
    HDC screen = GetDC(nullptr);
    for (const wchar_t* face : faces) {
        LOGFONTW query{};
        query.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(screen, &query, fontExists, reinterpret_cast<LPARAM>(&found), 0);
        if (found) {
            chosen = face;
            break;
        }
    }
    ReleaseDC(nullptr, screen);
    return CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, chosen);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    ChatState chat;
    std::wstring transcriptPath;
    std::wstring eventsPath;
    int argumentCount = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &argumentCount);
    for (int i = 1; arguments != nullptr && i + 1 < argumentCount; i += 2) {
        const std::wstring name = arguments[i];
        if (name == L"--inbox") chat.inboxDirectory = arguments[i + 1];
        else if (name == L"--transcript") transcriptPath = arguments[i + 1];
        else if (name == L"--events") eventsPath = arguments[i + 1];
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
