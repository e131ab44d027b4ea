#pragma once
#include <string>

#include "wide_text.h"

// One clipboard read: the text on success, an error text otherwise.
struct Data {
    bool success = false;
    std::string message;
};

Data GetClipboardText();
bool CopyTextToClipboard(const WideString& text);
