// The console operations the driver needs. Linux terminals speak UTF-8
// already, so there is no code page to switch; the key wait is ours.
#include <signal.h>
#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <iostream>

#include "desktop/console.h"

void SwitchConsoleToUtf8() {
    std::cout << std::flush;
    std::cerr << std::flush;
}

// A terminal's selection never blocks the program's writes.
void DisableQuickEditMode() {}

// One key from a terminal: raw mode for the one read, and whatever the key or
// the line before it left unread is dropped, so it cannot count as the next key
// or reach the next read of a number. The prompt comes once raw mode is on, so
// that a key pressed as soon as it shows is neither dropped nor echoed. Ctrl+C
// arrives as a byte here; it still ends the program, once the terminal has its
// mode back.
static void waitForTerminalKey(const char* prompt) {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        std::cout << prompt << std::flush;
        return;
    }
    __fpurge(stdin);
    tcflush(STDIN_FILENO, TCIFLUSH);
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::cout << prompt << std::flush;
    char key = 0;
    while (read(STDIN_FILENO, &key, 1) < 0) {
    }
    // The rest of a key that sends several bytes (arrows, function keys).
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    if (key == raw.c_cc[VINTR]) raise(SIGINT);
}

void WaitForKey() {
    static constexpr const char* prompt = "请按任意键继续. . .";
    std::cerr << std::flush;
    if (isatty(STDIN_FILENO)) {
        waitForTerminalKey(prompt);
    } else {
        // A pipe or a file: one byte, through the buffer the number is read from.
        std::cout << prompt << std::flush;
        std::getchar();
    }
    std::cout << "\n" << std::flush;
}

std::uint64_t GetTickMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void WaitMilliseconds(std::uint32_t milliseconds) {
    timespec pause{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}
