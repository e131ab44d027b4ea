/*
 * Runs the GTK script with its output going to a log and learns the window's state by polling that
 * log: lines starting with LINE give a paragraph's place, those with TEXT the text as JSON.
 * Opening succeeds once the window is shown and paragraph 0 has a place.
 */
#include "gtk_window.h"

#include <fstream>
#include <sstream>

#include "desktop/console.h"
#include "json_reader.h"

// The newest report wins: the whole log is read on each call and the last match kept, or an empty
// string without one.
static std::string lastLineStarting(const std::string& log, const std::string& prefix) {
    std::ifstream file(log);
    std::string line, found;
    while (std::getline(file, line)) {
        if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
    }
    return found;
}

bool GtkTextWindow::paragraph(int n, int& x, int& y) const {
    for (int waited = 0; waited < 5000; waited += 50) {
        std::istringstream fields(lastLineStarting(log, "LINE " + std::to_string(n) + " "));
        if (fields >> x >> y) {
            x += left;
            y += top;
            return true;
        }
        WaitMilliseconds(50);
    }
    return false;
}

std::string GtkTextWindow::waitForText(const std::string& wanted, int timeoutMs) const {
    std::string text;
    for (int waited = 0;; waited += 20) {
        const JsonResult read = ReadJson(lastLineStarting(log, "TEXT "));
        text = read.ok ? read.value.text : std::string();
        // Tested after the read, so a timeout of 0 still reads once, and on timeout the caller
        // gets the last text to show.
        if (text == wanted || waited >= timeoutMs) return text;
        WaitMilliseconds(20);
    }
}

bool OpenGtkTextWindow(GtkTextWindow& window) {
    window.log = TestOut() + "/gtk-text.log";
    window.process.pid =
        StartAsSessionUser({"python3", SourceFile("tests/wayland/gtk_text_window.py")}, window.log);
    int centreX = 0, centreY = 0;
    if (!WaitForWindow("dev.tessuvo.gtktext", 15000, centreX, centreY)) return false;
    // Alone on the workspace it fills the output: its top-left is the layout's.
    window.left = 0;
    window.top = 0;
    int x = 0, y = 0;
    return window.paragraph(0, x, y);
}
