// Prints the cost of one screen pixel sample, of one placeholder write plus
// read of the clipboard, of the window checks of one polling pass, and of
// typing 1,000 code units. Figures only:
// nothing here fails on a slow machine.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "test_window.h"

using Clock = std::chrono::steady_clock;

static double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Mean, median, minimum and maximum of the samples, and the 95th percentile
// when there are enough of them; in ms when the median reaches 10 ms, else us.
static void PrintFigures(const std::string& what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    const bool inMilliseconds = samples[n / 2] >= 10000;
    const char* unit = inMilliseconds ? " ms" : " us";
    double sum = 0;
    for (double& s : samples) {
        if (inMilliseconds) s /= 1000;
        sum += s;
    }
    std::cout << std::fixed << std::setprecision(1) << what;
    if (n == 1) {
        std::cout << " (1 run): " << samples.front() << unit << '\n' << std::flush;
        return;
    }
    std::cout << " (" << n << " runs): mean " << sum / double(n) << unit << ", median " << samples[n / 2] << unit
              << ", min " << samples.front() << unit;
    if (n >= 100) std::cout << ", p95 " << samples[n * 95 / 100] << unit;
    std::cout << ", max " << samples.back() << unit << '\n' << std::flush;
}

static void MeasurePixelSample() {
    const int x = TestWindowLeft + 20;
    const int y = TestWindowTop + 20;
    for (int i = 0; i < 20; ++i) GetPixelColorHex(x, y);
    std::vector<double> samples;
    for (int i = 0; i < 2000; ++i) {
        const Clock::time_point start = Clock::now();
        GetPixelColorHex(x, y);
        samples.push_back(MicrosecondsSince(start));
    }
    std::cout << "pixel colour read: " << GetPixelColorHex(x, y) << '\n';
    PrintFigures("GetPixelColorHex, one call", samples);
}

static void MeasurePlaceholderRoundTrip() {
    const WideString placeholder = L"顶替";
    std::vector<double> samples;
    bool allRead = true;
    for (int i = 0; i < 500; ++i) {
        const Clock::time_point start = Clock::now();
        const bool written = CopyTextToClipboard(placeholder);
        const Data read = GetClipboardText();
        samples.push_back(MicrosecondsSince(start));
        allRead = allRead && written && read.success && read.message == "顶替";
    }
    if (!allRead) std::cout << "some placeholder round trips did not read back the placeholder\n";
    PrintFigures("CopyTextToClipboard(placeholder) + GetClipboardText", samples);
}

// What the window checks add to a pass: one that copies and types nothing
// asks for the window under the probe and the clipboard's change count before
// and after the copy; one that answers with a 20-unit reply also for the
// window under the input point and the focus after the click, before each of
// the 20 typed units and before Enter.
static void MeasureWindowChecks() {
    const TestWindow& window = OpenTestWindow();
    SetForegroundWindow(window.frame);
    PumpMessagesFor(50);
    const Coord probe{TestWindowLeft + 20, TestWindowTop + 20};
    const POINT edit = EditCentre();
    const Coord input{edit.x, edit.y};
    std::vector<double> at;
    std::vector<double> focused;
    std::vector<double> pass;
    bool allFrame = true;
    for (int i = 0; i < 2000; ++i) {
        Clock::time_point start = Clock::now();
        const WindowIdentity under = GetTopLevelWindowAt(probe);
        at.push_back(MicrosecondsSince(start));
        start = Clock::now();
        const WindowIdentity focus = GetFocusedTopLevelWindow();
        focused.push_back(MicrosecondsSince(start));
        allFrame = allFrame && under == focus;
    }
    std::vector<double> quietPass;
    for (int i = 0; i < 500; ++i) {
        Clock::time_point start = Clock::now();
        bool same = GetClipboardSequence() != 0;
        same = GetTopLevelWindowAt(probe) != 0 && same;
        same = GetClipboardSequence() != 0 && same;
        quietPass.push_back(MicrosecondsSince(start));
        start = Clock::now();
        same = GetClipboardSequence() != 0 && same;
        same = GetTopLevelWindowAt(probe) == GetTopLevelWindowAt(input) && same;
        same = GetClipboardSequence() != 0 && same;
        for (int check = 0; check < 22; ++check) same = GetFocusedTopLevelWindow() != 0 && same;
        pass.push_back(MicrosecondsSince(start));
        allFrame = allFrame && same;
    }
    if (!allFrame) std::cout << "some window checks did not find the test window\n";
    PrintFigures("GetTopLevelWindowAt, one call", at);
    PrintFigures("GetFocusedTopLevelWindow, one call", focused);
    PrintFigures("checks of a pass that types nothing (probe window, 2 change counts)", quietPass);
    PrintFigures("checks of a pass with a 20-unit reply (2 points, 22 focus, 2 change counts)", pass);
}

// Stands in for the edit control's own procedure while the typing is timed
// without the cost of a text box: counts the characters and drops the keys.
static WNDPROC editProcedure = nullptr;
static int charactersReceived = 0;

static LRESULT CALLBACK CountCharacters(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) ++charactersReceived;
    if (message == WM_CHAR || message == WM_KEYDOWN || message == WM_KEYUP) return 0;
    return CallWindowProcW(editProcedure, hwnd, message, wParam, lParam);
}

static void FocusEdit(const TestWindow& window) {
    SetForegroundWindow(window.frame);
    SetFocus(window.edit);
    PumpMessagesFor(50);
}

static void MeasureTyping() {
    const TestWindow& window = OpenTestWindow();
    const int units = 1000;
    // Chinese and ASCII in turn, all in the Basic Multilingual Plane.
    WideString text;
    while (text.size() < units) text += L"回复a";
    text.resize(units);

    editProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountCharacters)));
    std::vector<double> sending;
    std::vector<double> received;
    for (int run = 0; run < 10; ++run) {
        FocusEdit(window);
        charactersReceived = 0;
        const Clock::time_point start = Clock::now();
        SendUnicodeTextW(text);
        sending.push_back(MicrosecondsSince(start));
        if (!PumpMessagesUntil([&] { return charactersReceived >= units; }, 60000)) {
            std::cout << "typing run " << run << ": only " << charactersReceived << " characters arrived\n";
        }
        received.push_back(MicrosecondsSince(start));
    }
    SetWindowLongPtrW(window.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProcedure));
    PrintFigures("SendUnicodeTextW, 1,000 code units, the call alone", sending);
    PrintFigures("SendUnicodeTextW, 1,000 code units, until a window has received them all", received);

    // A text box re-lays out its line at every character, which dominates on Wine.
    SetWindowTextW(window.edit, L"");
    FocusEdit(window);
    const Clock::time_point start = Clock::now();
    SendUnicodeTextW(text);
    const bool shown = PumpMessagesUntil([&] { return GetWindowTextLengthW(window.edit) >= units; }, 120000);
    const double elapsed = MicrosecondsSince(start);
    if (!shown) std::cout << "only " << GetWindowTextLengthW(window.edit) << " code units reached the edit control\n";
    PrintFigures("SendUnicodeTextW, 1,000 code units, until an edit control shows them all", {elapsed});
}

int main() {
    OpenTestWindow();
    dpi = GetDPIScale();
    std::cout << "desktop layer benchmark, display scale " << dpi << '\n' << std::flush;
    MeasurePixelSample();
    MeasurePlaceholderRoundTrip();
    MeasureWindowChecks();
    MeasureTyping();
    return 0;
}
