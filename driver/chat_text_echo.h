#pragma once
#include <string>

// Chat text as the console may show it: every C0 control character except
// line break and tab, DEL, and every C1 control character (U+0080 to U+009F)
// becomes a visible escape ("\x1b", "\x7f", "\u009b"), so that a message
// cannot retitle, clear or reprogram the operator's terminal. Everything else,
// ill-formed UTF-8 included, stays byte for byte.
std::string VisibleControlCharacters(const std::string& text);
