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
// Control characters that no key types; the line break and the tab excepted.
bool IsUntypable(char32_t character);
// What typing would give: the characters no key types are left out of a
// pasted reply as well, so both ways deliver the same text.
std::string PastableText(const WideString& text);
// A copied message as it arrived: up to its first NUL, and without the line
// breaks that a triple-click selection adds at its end.
std::string CopiedMessageOf(std::string text);
