#pragma once
#include <string>

#include "chat_state.h"

// The transcript (one message per line, "<< " incoming, ">> " sent) and the
// event log, both UTF-8 and appended to. An empty path means no such file.
// An event line is "processed<TAB>input<TAB>kind<TAB>detail": when the window
// handled it (performance counter, ms) and, for an event caused by mouse or
// keyboard input, that input's message time (when it was generated, ms);
// under Wine the two share one clock.
void openChatLog(ChatLogFiles& log, const std::wstring& transcriptPath, const std::wstring& eventsPath);
// The performance counter in milliseconds.
double millisecondsNow();
void logEvent(const ChatLogFiles& log, const std::string& kind, const std::string& detail);
// For an event caused by the input message being handled now.
void logInputEvent(const ChatLogFiles& log, const std::string& kind, const std::string& detail);
void logMessage(const ChatLogFiles& log, const Bubble& bubble);
