// Figures of the Wayland desktop layer against a running compositor (sway):
// the 1×1 pixel read on the kept connection, sway's window tree, the
// clipboard's change count and reads of another program's text (wl-copy),
// and putting our own text on it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "clipboard_service.h"
#include "desktop/desktop.h"
#include "sway_ipc.h"

using Clock = std::chrono::steady_clock;

// Times desktop calls one by one and prints a median and a 99th percentile for each. The main
// routine sets the scale and cursor first, then passes each call as a lambda to one timing
// template, which runs it back to back on the calling thread. The clipboard reads need wl-copy to
// have succeeded first, or the run ends with status 1.
template <typename Operation>
static void measure(const char* what, int count, Operation operation) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const Clock::time_point start = Clock::now();
        operation();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // The sorted times are indexed directly, so count must be at least 1. With 20 runs the p99
    // index is 20 * 99 / 100 = 19, the slowest run; with 2000 it is 1980.
    std::printf("%-44s median %8.3f ms   p99 %8.3f ms   (%d runs)\n", what, times[times.size() / 2],
                times[times.size() * 99 / 100], count);
    std::fflush(stdout);
}

int main() {
    dpi = GetDPIScale();
    PlaceCursor(1000, 700);
    std::string colour;
    measure("pixel read (screencopy 1x1, kept connection)", 2000, [&] { colour = GetPixelColorHex(200, 200); });
    JsonValue tree;
    measure("GET_TREE and its reading", 1000, [&] { GetSwayTree(tree); });
    measure("window under a point (sway tree)", 1000, [] { GetTopLevelWindowAt(Coord{200, 200}); });
    measure("clipboard change count", 1000, [] { GetClipboardSequence(); });
    for (std::size_t size : {std::size_t(500), std::size_t(4) << 20}) {
        const std::string path = "/tmp/tessuvo-wayland-bench-" + std::to_string(getpid());
        // The temporary stream closes at the end of this statement, so the whole text is in the
        // file before wl-copy reads it.
        std::ofstream(path) << std::string(size, 'x');
        if (std::system(("wl-copy < " + path).c_str()) != 0) return 1;
        std::remove(path.c_str());
        const std::string name = "read of another program's text, " + std::to_string(size) + " B";
        measure(name.c_str(), size > 1000 ? 20 : 200, [] { GetClipboardText(); });
    }
    auto text = std::make_shared<const std::string>(500, 'y');
    measure("putting our own text on the clipboard", 200, [&] { PutClipboardText(text); });
    PutClipboardText(nullptr);
    return 0;
}
