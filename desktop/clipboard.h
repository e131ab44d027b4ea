#pragma once
#include <cstdint>
#include <string>

#include "wide_text.h"

// One clipboard read: the text on success, an error text otherwise.
struct Data {
    bool success = false;
    std::string message;
};

Data GetClipboardText();
bool CopyTextToClipboard(const WideString& text);
// A number that changes whenever another program (or this one) puts something
// on the clipboard; 0 when the platform cannot tell.
std::uint64_t GetClipboardSequence();
