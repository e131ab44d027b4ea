#pragma once
// The GTK3 text window of gtk_text_window.py, started as sway's user.
#include <string>

#include "wayland_test_support.h"

struct GtkTextWindow {
    ClientProcess process;
    std::string log;
    int left = 0, top = 0;  // the window's place in the layout
    // Where paragraph n (0, 1, 2) lies in the layout.
    bool paragraph(int n, int& x, int& y) const;
    // The text it last reported; waits up to timeoutMs for one equal to wanted.
    std::string waitForText(const std::string& wanted, int timeoutMs) const;
};

// Starts it and waits for it to be shown and focused; false when it is not.
bool OpenGtkTextWindow(GtkTextWindow& window);
