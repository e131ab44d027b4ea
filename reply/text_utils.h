#pragma once
// Byte-wise text helpers from which the command interpreter is built.
// Positions that are not found give the empty text, never an error.

#include <string>

// True when substring occurs anywhere in str; the empty substring occurs everywhere.
bool contains(const std::string& str, const std::string& substring);

// The bytes strictly between the first startChar and the first endChar after it.
std::string extractBetweenChars(const std::string& str, char startChar, char endChar);

// The bytes after the first ch, up to the end of str.
std::string extractAfterChar(const std::string& str, char ch);
