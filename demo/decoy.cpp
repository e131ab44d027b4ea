// Another program's window on the chat's desktop: a topmost window with an
// edit box that writes everything it receives to a file, so that a harness
// can tell whether a click or a key meant for the chat window landed here.
//
//   tessuvo-decoy.exe --log FILE --rect X,Y,WIDTH,HEIGHT [--colour RRGGBB] [--take-focus-when-called]
//
// Each received click, key press and character is one line of FILE, written
// at once ("click<TAB>x,y", "key<TAB>virtual key", "char<TAB>U+XXXX"). The
// window is painted in the colour (white by default) and shown without being
// activated. With --take-focus-when-called it takes the foreground whenever
// the demo chat window calls it (a click or the pointer in the chat's input
// box) and logs "foreground". Prints "ready" once its window is shown.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decoy_call.h"

struct Decoy {
    HANDLE log = INVALID_HANDLE_VALUE;
    HWND window = nullptr;
    HWND edit = nullptr;
    HBRUSH brush = nullptr;
    bool takesFocus = false;
};

static Decoy decoy;

static void logLine(const std::string& line) {
    if (decoy.log == INVALID_HANDLE_VALUE) return;
    const std::string record = line + "\n";
    DWORD written = 0;
    WriteFile(decoy.log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

static void takeForeground() {
    SetForegroundWindow(decoy.window);
    SetFocus(decoy.edit);
    logLine(GetForegroundWindow() == decoy.window ? "foreground" : "foreground-refused");
}

static LRESULT CALLBACK decoyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, decoy.brush);
            return 1;
        }
        case DecoyCalled:
            if (decoy.takesFocus) takeForeground();
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Everything that reaches any of the decoy's windows, before it is handled.
static void logReceived(const MSG& message) {
    char line[64];
    switch (message.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            POINT point{static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
            ClientToScreen(message.hwnd, &point);
            std::snprintf(line, sizeof line, "click\t%ld,%ld", point.x, point.y);
            break;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            std::snprintf(line, sizeof line, "key\t%u", static_cast<unsigned>(message.wParam));
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            std::snprintf(line, sizeof line, "char\tU+%04X", static_cast<unsigned>(message.wParam));
            break;
        default:
            return;
    }
    logLine(line);
}

static bool parseRect(const char* text, RECT& rect) {
    long x = 0, y = 0, width = 0, height = 0;
    if (std::sscanf(text, "%ld,%ld,%ld,%ld", &x, &y, &width, &height) != 4 || width <= 0 || height <= 0) return false;
    rect = RECT{x, y, x + width, y + height};
    return true;
}

int main(int argc, char** argv) {
    const char* logPath = nullptr;
    RECT rect{};
    bool haveRect = false;
    COLORREF colour = RGB(0xFF, 0xFF, 0xFF);
    bool usage = false;
    for (int i = 1; i < argc && !usage; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--log") == 0 && hasValue) {
            logPath = argv[++i];
        } else if (std::strcmp(argv[i], "--rect") == 0 && hasValue) {
            haveRect = parseRect(argv[++i], rect);
            usage = !haveRect;
        } else if (std::strcmp(argv[i], "--colour") == 0 && hasValue) {
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(argv[++i], &end, 16);
            usage = *end != '\0' || rgb > 0xFFFFFF;
            colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        } else if (std::strcmp(argv[i], "--take-focus-when-called") == 0) {
            decoy.takesFocus = true;
        } else {
            usage = true;
        }
    }
    if (usage || logPath == nullptr || !haveRect) {
        std::fprintf(stderr,
                     "usage: tessuvo-decoy.exe --log FILE --rect X,Y,WIDTH,HEIGHT [--colour RRGGBB] "
                     "[--take-focus-when-called]\n");
        return 2;
    }
    decoy.log = CreateFileA(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (decoy.log == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s\n", logPath);
        return 1;
    }
    decoy.brush = CreateSolidBrush(colour);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = decoyProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.lpszClassName = DecoyClassName;
    if (RegisterClassExW(&windowClass) == 0) return 1;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    decoy.window = CreateWindowExW(WS_EX_TOPMOST, DecoyClassName, L"decoy", WS_POPUP, rect.left, rect.top, width,
                                   height, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (decoy.window == nullptr) return 1;
    // The edit box sits in the window's right part, so that a point near the
    // left edge shows the window's own colour.
    const int editWidth = width > 80 ? width / 2 : width;
    decoy.edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_MULTILINE,
                                 width - editWidth, 0, editWidth, height, decoy.window, nullptr, windowClass.hInstance,
                                 nullptr);
    ShowWindow(decoy.window, SW_SHOWNOACTIVATE);
    UpdateWindow(decoy.window);
    logLine("ready");
    std::printf("ready\n");
    std::fflush(stdout);

    MSG message;
    // The wide loop, so that a typed character is logged as its code point.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        logReceived(message);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    CloseHandle(decoy.log);
    return 0;
}
