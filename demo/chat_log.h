#pragma once
#include <string>

#include "chat_state.h"

// The transcript (one message per line, "<< " incoming, ">> " sent) and the
// event log ("milliseconds<TAB>kind<TAB>detail"), both UTF-8 and appended to.
// An empty path means no such file.
void openChatLog(ChatLogFiles& log, const std::wstring& transcriptPath, const std::wstring& eventsPath);
// High-resolution time since the window started, in milliseconds.
double millisecondsSinceStart();
void logEvent(const ChatLogFiles& log, const std::string& kind, const std::string& detail);
void logMessage(const ChatLogFiles& log, const Bubble& bubble);
