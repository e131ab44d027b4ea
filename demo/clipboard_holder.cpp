// Another program on the desktop that holds the clipboard open for a while,
// as clipboard managers and remote-desktop tools do now and then.
//
//   tessuvo-clipboard-holder.exe MILLISECONDS
//
// Prints "held" once the clipboard is open and "released" once it is closed
// again, each on its own line, so that a harness can time its steps by them.
// A separate process on purpose: holding the clipboard from a thread inside
// the chat window's own process deadlocked Wine's clipboard handling.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    char* end = nullptr;
    const long milliseconds = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || end == argv[1] || *end != '\0' || milliseconds < 0) {
        std::fprintf(stderr, "usage: tessuvo-clipboard-holder.exe MILLISECONDS\n");
        return 2;
    }
    // Opened for a window, as programs do: Wine refuses a second opener only
    // when its window differs, so an opener without one would let the
    // responder's ownerless open through. A message-only window is never
    // shown, so nothing waits for a window manager.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "no window to hold the clipboard with\n");
        return 1;
    }
    // The responder and the chat window open it for moments only: wait for them.
    bool opened = false;
    for (int attempt = 0; attempt < 500 && !opened; ++attempt) {
        opened = OpenClipboard(window) != FALSE;
        if (!opened) Sleep(10);
    }
    if (!opened) {
        std::fprintf(stderr, "the clipboard stayed busy for 5 s\n");
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(milliseconds));
    CloseClipboard();
    std::printf("released\n");
    std::fflush(stdout);
    return 0;
}
