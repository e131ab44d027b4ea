// Reads the clipboard's text (Unicode preferred, ANSI as it is otherwise) and
// replaces the clipboard's content with a Unicode text.
#include "desktop/clipboard.h"

#include <algorithm>
#include <cstring>

#include "platform.h"

static_assert(sizeof(WideChar) == 2, "clipboard text is UTF-16");

// Another program wrote the block, so its text need not end inside it: every
// read is bounded by the block's size.
static void readUnicodeText(HANDLE handle, Data& result) {
    const auto* text = static_cast<const WideChar*>(GlobalLock(handle));
    if (text == nullptr) {
        result.message = "无法锁定Unicode文本数据";
        return;
    }
    std::size_t units = GlobalSize(handle) / sizeof(WideChar);
    const WideChar* terminated = text;
    WideString bounded;
    if (std::find(text, text + units, WideChar(0)) == text + units) {
        bounded.assign(text, units);
        terminated = bounded.c_str();
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, terminated, -1, nullptr, 0, nullptr, nullptr);
    if (size > 0) {
        std::string utf8(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, terminated, -1, utf8.data(), size, nullptr, nullptr);
        utf8.pop_back();  // the terminator
        result.success = true;
        result.message = std::move(utf8);
    } else {
        // The platform refused to convert what it offered as text.
        result.message = "剪贴板内容非文本格式";
    }
    GlobalUnlock(handle);
}

static void readAnsiText(HANDLE handle, Data& result) {
    const auto* text = static_cast<const char*>(GlobalLock(handle));
    if (text == nullptr) {
        result.message = "无法锁定ANSI文本数据";
        return;
    }
    std::size_t size = GlobalSize(handle);
    const void* terminator = size != 0 ? std::memchr(text, 0, size) : nullptr;
    std::size_t length = terminator != nullptr ? static_cast<std::size_t>(static_cast<const char*>(terminator) - text)
                                               : size;
    result.success = true;
    result.message.assign(text, length);
    GlobalUnlock(handle);
}

Data GetClipboardText() {
    Data result;
    if (!OpenClipboard(nullptr)) {
        result.message = "无法打开剪贴板";
        return result;
    }
    if (HANDLE unicode = GetClipboardData(CF_UNICODETEXT)) {
        readUnicodeText(unicode, result);
    } else if (HANDLE ansi = GetClipboardData(CF_TEXT)) {
        readAnsiText(ansi, result);
    } else {
        result.message = "剪贴板内容非文本格式";
    }
    CloseClipboard();
    return result;
}

bool CopyTextToClipboard(const WideString& text) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WideChar));
    if (block == nullptr) {
        CloseClipboard();
        return false;
    }
    void* locked = GlobalLock(block);
    if (locked == nullptr) {
        GlobalFree(block);
        CloseClipboard();
        return false;
    }
    // Up to and including the first NUL: the terminator of c_str() when the
    // text holds none.
    std::size_t units = std::min(text.find(WideChar(0)), text.size()) + 1;
    std::memcpy(locked, text.c_str(), units * sizeof(WideChar));
    GlobalUnlock(block);
    if (SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
        GlobalFree(block);
        CloseClipboard();
        return false;
    }
    CloseClipboard();
    return true;
}
