#pragma once
// One top-level window of the test process that the Windows tests and the
// desktop benchmark sample, click and type into: two areas painted known
// colours above a multi-line edit control.
#include <windows.h>

#include <functional>
#include <string>

// Screen rectangle of the window (at 100 % scale screen and scaled
// coordinates coincide).
constexpr int TestWindowLeft = 100;
constexpr int TestWindowTop = 100;
constexpr int TestWindowWidth = 400;
constexpr int TestWindowHeight = 300;
// The upper part is split into two painted areas, left and right.
constexpr int PaintedAreaHeight = 150;
constexpr COLORREF LeftAreaColour = RGB(10, 176, 5);
constexpr COLORREF RightAreaColour = RGB(171, 205, 239);
// The edit control fills the lower part, client coordinates.
constexpr int EditTop = 160;

struct TestWindow {
    HWND frame = nullptr;
    HWND edit = nullptr;
};

// Creates, shows and paints the window on first use and keeps it for the life
// of the process: on an X server without a window manager, hiding or
// destroying a window blocks for 2 s.
const TestWindow& OpenTestWindow();

// Centre of the edit control in screen coordinates.
POINT EditCentre();

// Makes the window the foreground window with the focus on its frame, so a
// test can see a click move the focus into the edit control.
void FocusFrame();

// Dispatches this thread's messages until done() holds or timeoutMs has
// passed; the result is done() at the end.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);
void PumpMessagesFor(DWORD milliseconds);

std::wstring EditText();
