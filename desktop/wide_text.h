#pragma once
// UTF-16 text as the clipboard and the input synthesis take it. Windows' wchar_t
// is 16 bits; on Linux it is 32, so the simulated build uses char16_t to keep
// surrogate pairs exactly as Windows sees them.
#include <string>

#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
using WideString = std::basic_string<WideChar>;
