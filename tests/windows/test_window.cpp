/*
 * Creates and drives the one window that the tests sample, click and type into. OpenTestWindow
 * fills the static handles on its first call and the other helpers read them, so it has to come
 * first. Messages are dispatched only while this thread pumps them, so injected input takes effect
 * during PumpMessagesUntil or PumpMessagesFor.
 */
#include "test_window.h"

static TestWindow window;

static LRESULT CALLBACK PaintTestWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint also validates the update region; without it the system would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(hwnd, &paint);
        const int half = TestWindowWidth / 2;
        // FillRect leaves out the right and bottom edges, so the two areas meet at x = 200 without
        // a gap or overlap.
        const RECT left = {0, 0, half, PaintedAreaHeight};
        const RECT right = {half, 0, TestWindowWidth, PaintedAreaHeight};
        HBRUSH leftBrush = CreateSolidBrush(LeftAreaColour);
        HBRUSH rightBrush = CreateSolidBrush(RightAreaColour);
        FillRect(dc, &left, leftBrush);
        FillRect(dc, &right, rightBrush);
        DeleteObject(leftBrush);
        DeleteObject(rightBrush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

const TestWindow& OpenTestWindow() {
    if (window.frame != nullptr) return window;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PaintTestWindow;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = L"TessuvoTestWindow";
    RegisterClassW(&windowClass);
    window.frame = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Tessuvo test window",
                                   WS_POPUP | WS_VISIBLE, TestWindowLeft, TestWindowTop, TestWindowWidth,
                                   TestWindowHeight, nullptr, nullptr, instance, nullptr);
    // A child is placed in client coordinates. The frame is a popup without a border, so its
    // client area starts at the window's own corner.
    window.edit = CreateWindowExW(0, L"EDIT", L"",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_WANTRETURN |
                                      ES_AUTOVSCROLL,
                                  0, EditTop, TestWindowWidth, TestWindowHeight - EditTop, window.frame,
                                  nullptr, instance, nullptr);
    // No length limit, so the benchmark can type long texts.
    SendMessageW(window.edit, EM_SETLIMITTEXT, 0, 0);
    UpdateWindow(window.frame);
    FocusFrame();
    // Let the X server map the window and the first paint reach the screen.
    PumpMessagesFor(300);
    return window;
}

POINT EditCentre() {
    // Adds the window's origin to the client position: x = 100 + 200 = 300, y = 100 + (160 + 300)
    // / 2 = 330.
    return {TestWindowLeft + TestWindowWidth / 2, TestWindowTop + (EditTop + TestWindowHeight) / 2};
}

void FocusFrame() {
    SetForegroundWindow(window.frame);
    SetFocus(window.frame);
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Tested after the queue is drained and before the clock, so done runs at least once, even
        // with a timeout of 0, and sees the effect of the messages just dispatched.
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        // Wakes on new input, but after 10 ms at the latest, because done may depend on something
        // that sends this thread no message. With 4 ms left it waits only 4.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now < 10 ? end - now : 10),
                                  QS_ALLINPUT);
    }
}

void PumpMessagesFor(DWORD milliseconds) {
    // The condition never holds, so the timeout alone ends the loop.
    PumpMessagesUntil([] { return false; }, milliseconds);
}

std::wstring EditText() {
    const int length = GetWindowTextLengthW(window.edit);
    // The extra element takes the terminating NUL that GetWindowTextW writes; the resize below
    // drops it again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window.edit, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
    return text;
}
