// UTF-8 to UTF-16 through the platform conversion (flags 0: malformed input
// becomes U+FFFD rather than an error).
#include <climits>

#include "desktop/input.h"
#include "platform.h"

WideString UTF8ToWide(const std::string& utf8Str) {
    // The platform counts bytes in an int; a longer text cannot be converted.
    if (utf8Str.empty() || utf8Str.size() > static_cast<std::size_t>(INT_MAX)) return WideString();
    int length = static_cast<int>(utf8Str.size());
    int needed = MultiByteToWideChar(CP_UTF8, 0, utf8Str.data(), length, nullptr, 0);
    if (needed == 0) return WideString();
    WideString wide(static_cast<std::size_t>(needed), WideChar(0));
    MultiByteToWideChar(CP_UTF8, 0, utf8Str.data(), length, wide.data(), needed);
    return wide;
}
