// The responder's own typing, copying and pixel sampling, driven from a
// benchmark script against a real chat client: tools/linux-chat/figures_bench.py
// starts it and tells it on standard input what to do, one command a line:
//   type X Y     click at (X, Y), put the text of TEXT_FILE in as replies go
//                in (pasted), press Enter
//   reply X Y    the same as the responder puts a reply in: pasted, the
//                input box read back (Ctrl+A, Ctrl+C, the caret to the end),
//                then Enter; the read-back is timed with the paste
//   keys X Y     the same, typed with keys (the way for a client that does not paste)
//   copy X Y     select the bubble at (X, Y) with three clicks, Ctrl+C, then
//                time one clipboard read
//   pixel X Y    time 1,000 samples of the pixel at (X, Y)
// and reads one "result ..." line back for each (the desktop layer's own log
// lines come in between). Timing only: whether the text arrived is checked
// on the client's side.
//
//   tessuvo-chat-bench TEXT_FILE
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#ifdef TESSUVO_CHAT_BENCH_WAYLAND
#include "desktop/wayland/typing.h"
#else
#include "desktop/x11/unicode_typing.h"
#endif
#include "driver/input_box.h"

using Clock = std::chrono::steady_clock;

static double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

static std::size_t CodePoints(const std::string& utf8) {
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

static std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex.empty() ? "-" : hex;
}

enum class Way { paste, reply, keys };

// The driver's read-back with no window to check: the benchmark's client is
// the only one on its display.
static void ReadTheBoxBack(const std::string& text) {
    const CalibrationSettings unchecked;
    GuardWarnings warned;
    const BoxContent box = CopyTheInputBox(unchecked, warned, text);
    if (box.reading != BoxReading::cannotTell) {
        InputBoxReadBack(box.reading == BoxReading::copied && BoxShows(box.text, text));
    }
}

static void TypeAt(int x, int y, const std::string& text, Way way) {
    MoveMouseTo(x, y);
    WaitMilliseconds(20);
    SimulateMouseClick();
    const Clock::time_point start = Clock::now();
    if (way == Way::keys) {
        TypeUnicodeText(UTF8ToWide(text), nullptr);
    } else if (way == Way::reply) {
        SendUnicodeTextGuarded(text, [] { return true; });
        ReadTheBoxBack(text);
    } else {
        SendUnicodeText(text);
    }
    const double seconds = SecondsSince(start);
    SimulateKeyPress(KeyReturn, false);
    std::cout << "result typed " << CodePoints(text) << ' ' << seconds << std::endl;
}

// The cycle's copy gesture and pauses, then the read alone is timed.
static void CopyAt(int x, int y) {
    MoveMouseTo(x, y);
    WaitMilliseconds(200);
    SimulateMouseClick();
    SimulateMouseClick();
    SimulateMouseClick();
    WaitMilliseconds(100);
    SimulateHotkey(KeyControl, KeyC);
    WaitMilliseconds(80);
    const Clock::time_point start = Clock::now();
    const Data read = GetClipboardText();
    const double seconds = SecondsSince(start);
    std::cout << "result copied " << (read.success ? 1 : 0) << ' ' << seconds << ' ' << Hex(read.message)
              << std::endl;
}

// Median, minimum and maximum in microseconds, and the colour read.
static void SamplePixel(int x, int y) {
    std::vector<double> samples;
    std::string colour;
    for (int i = 0; i < 1000; ++i) {
        const Clock::time_point start = Clock::now();
        colour = GetPixelColorHex(x, y);
        samples.push_back(SecondsSince(start) * 1e6);
    }
    std::sort(samples.begin(), samples.end());
    std::cout << "result sampled " << samples[samples.size() / 2] << ' ' << samples.front() << ' ' << samples.back()
              << ' ' << colour << std::endl;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tessuvo-chat-bench TEXT_FILE\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    if (!file) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 2;
    }
    const std::string text = contents.str();
    dpi = GetDPIScale();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream command(line);
        std::string verb;
        int x = 0;
        int y = 0;
        if (!(command >> verb >> x >> y)) {
            std::cout << "result error bad command" << std::endl;
        } else if (verb == "type" || verb == "reply" || verb == "keys") {
            TypeAt(x, y, text, verb == "keys" ? Way::keys : verb == "reply" ? Way::reply : Way::paste);
        } else if (verb == "copy") {
            CopyAt(x, y);
        } else if (verb == "pixel") {
            SamplePixel(x, y);
        } else {
            std::cout << "result error unknown command" << std::endl;
        }
    }
    return 0;
}
