// Prints the cost of one screen pixel sample, of one placeholder write plus
// read of the clipboard, and of typing 1,000 code units. Figures only:
// nothing here fails on a slow machine.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "desktop.h"
#include "test_window.h"

using Clock = std::chrono::steady_clock;

static double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Mean, median, 95th percentile and minimum of the samples, in microseconds.
static void PrintFigures(const std::string& what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (double s : samples) sum += s;
    const std::size_t n = samples.size();
    std::cout << std::fixed << std::setprecision(1) << what << " (" << n << " runs): mean " << sum / double(n)
              << " us, median " << samples[n / 2] << " us, p95 " << samples[n * 95 / 100] << " us, min "
              << samples.front() << " us\n"
              << std::flush;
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

static void MeasureTyping() {
    const TestWindow& window = OpenTestWindow();
    // Chinese and ASCII in turn: 1,000 code units, all in the Basic Multilingual Plane.
    WideString text;
    while (text.size() < 1000) text += L"回复a";
    text.resize(1000);
    std::vector<double> sending;
    std::vector<double> arriving;
    for (int run = 0; run < 10; ++run) {
        SetWindowTextW(window.edit, L"");
        SetForegroundWindow(window.frame);
        SetFocus(window.edit);
        PumpMessagesFor(50);
        const Clock::time_point start = Clock::now();
        SendUnicodeTextW(text);
        sending.push_back(MicrosecondsSince(start));
        const bool arrived =
            PumpMessagesUntil([&] { return GetWindowTextLengthW(window.edit) >= 1000; }, 60000);
        arriving.push_back(MicrosecondsSince(start));
        if (!arrived) {
            std::cout << "typing run " << run << ": only " << GetWindowTextLengthW(window.edit)
                      << " code units arrived\n";
        }
    }
    PrintFigures("SendUnicodeTextW, 1,000 code units sent", sending);
    PrintFigures("SendUnicodeTextW, 1,000 code units sent and shown by the edit control", arriving);
}

int main() {
    OpenTestWindow();
    dpi = GetDPIScale();
    std::cout << "desktop layer benchmark, display scale " << dpi << '\n' << std::flush;
    MeasurePixelSample();
    MeasurePlaceholderRoundTrip();
    MeasureTyping();
    return 0;
}
