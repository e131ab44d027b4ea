#pragma once
#include <string>
#include <vector>

// Takes every "*.msg" file of the directory, oldest name first: returns the
// contents (UTF-8 bytes, unchanged) and deletes the files. A harness writes a
// message under another name and renames it, so no file is read half-written.
std::vector<std::string> takeInboxMessages(const std::wstring& directory);
