#pragma once
// Chromium as the chat client stand-in of the typing tests: one window with a
// focused textarea, started and ended by the test. The page's title turns to
// "tessuvo-ready" once the textarea has the focus.
#include <sys/types.h>

#include <string>

struct ChromiumPage {
    pid_t pid = -1;
    bool ready = false;
};

// Starts Chromium with the textarea page; profile goes under profileDir.
ChromiumPage StartChromiumPage(const std::string& profileDir, int width, int height);
// Ends the Chromium process group that StartChromiumPage started.
void StopChromiumPage(ChromiumPage& page);
