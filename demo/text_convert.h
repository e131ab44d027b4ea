#pragma once
#include <string>

// UTF-8 <-> UTF-16 for the window's texts; malformed input becomes U+FFFD.
std::wstring fromUtf8(const std::string& utf8);
std::string toUtf8(const std::wstring& wide);
// One message per line: backslash, line feed, carriage return and tab escaped.
std::string escapeLine(const std::string& text);
