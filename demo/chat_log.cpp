/*
 * Writes the transcript and the event log as lines of UTF-8. Both go through appendLine, which
 * does nothing for an invalid handle, so a log without a path, or one that failed to open, is
 * silently left out and callers need no checks.
 */
#include "chat_log.h"

#include <cstdio>

#include "text_convert.h"

static HANDLE openForAppend(const std::wstring& path) {
    if (path.empty()) return INVALID_HANDLE_VALUE;
    // Append access without general write access puts each write at the file's current end. The
    // sharing flags let others read, write, rename or delete the file while it is open.
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whole lines in one write, so that a reader never sees half a record.
static void appendLine(HANDLE file, const std::string& line) {
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string record = line + "\n";
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
}

void openChatLog(ChatLogFiles& log, const std::wstring& transcriptPath, const std::wstring& eventsPath) {
    log.transcript = openForAppend(transcriptPath);
    log.events = openForAppend(eventsPath);
}

double millisecondsNow() {
    static LARGE_INTEGER frequency{};
    if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Split to keep the precision of large counter values.
    const LONGLONG whole = now.QuadPart / frequency.QuadPart;
    // At 10,000,000 counts a second, a counter of 25,000,000 splits into 2 whole seconds and
    // 5,000,000 counts, which gives 2000 + 500 = 2500 ms.
    const LONGLONG part = now.QuadPart % frequency.QuadPart;
    return static_cast<double>(whole) * 1000.0 + static_cast<double>(part) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

static void writeEvent(const ChatLogFiles& log, const std::string& input, const std::string& kind,
                       const std::string& detail) {
    char processed[32];
    std::snprintf(processed, sizeof processed, "%.3f", millisecondsNow());
    appendLine(log.events, std::string(processed) + "\t" + input + "\t" + kind + "\t" + escapeLine(detail));
}

void logEvent(const ChatLogFiles& log, const std::string& kind, const std::string& detail) {
    // The empty input field keeps its tab, so lines of both kinds have four fields.
    writeEvent(log, "", kind, detail);
}

void logInputEvent(const ChatLogFiles& log, const std::string& kind, const std::string& detail) {
    // GetMessageTime returns a signed value that turns negative after about 24.8 days of uptime;
    // the cast logs the tick count as a positive number.
    writeEvent(log, std::to_string(static_cast<DWORD>(GetMessageTime())), kind, detail);
}

void logMessage(const ChatLogFiles& log, const Bubble& bubble) {
    appendLine(log.transcript, (bubble.incoming ? "<< " : ">> ") + escapeLine(toUtf8(bubble.text)));
}
