#pragma once
// Text encodings between the program's UTF-8, the UTF-16 of the shared
// interface and what X selections and keysyms carry.
#include <string>
#include <string_view>

#include "desktop/wide_text.h"

// Characters of a UTF-16 text: surrogate pairs joined, a lone surrogate U+FFFD.
std::u32string CodePointsOf(const WideString& text);
// UTF-8 of a UTF-16 text up to its first NUL; a lone surrogate becomes U+FFFD.
std::string WideToUtf8UpToNul(const WideString& text);
// ISO 8859-1 (the STRING type) to UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);
// UTF-8 to ISO 8859-1; a character that Latin-1 lacks becomes '?'.
std::string Utf8ToLatin1(std::string_view utf8);
