/*
 * Overwrites the clipboard with a fixed text; a failure is printed, not returned.
 */
#include "placeholder.h"

#include <iostream>

#include "desktop/clipboard.h"

static const WideString placeholderText = {static_cast<WideChar>(0x9876), static_cast<WideChar>(0x66FF)};

void WritePlaceholder() {
    if (!CopyTextToClipboard(placeholderText)) {
        // Keeps earlier output ahead of the warning.
        std::cout << std::flush;
        std::cerr << "[WARNING]文本复制失败\n\n" << std::flush;
    }
}
