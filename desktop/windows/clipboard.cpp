// Reads the clipboard's text (Unicode preferred, ANSI as it is otherwise) and
// replaces the clipboard's content with a Unicode text.
#include "desktop/clipboard.h"

#include <algorithm>
#include <cstring>

#include "desktop/trailing_line_breaks.h"
#include "platform.h"

static_assert(sizeof(WideChar) == 2, "clipboard text is UTF-16");

static const char* const textTooLarge = "剪贴板文本过大 内存不足";

// std::string throws when it cannot allocate, and an exception here would
// leave the clipboard open and its block locked. So the memory for a string of
// length characters is first asked for through the allocation that reports
// failure, and given back just before the string takes it: in this
// single-threaded program the string's own allocation of that size then
// succeeds.
static bool memoryAvailable(std::size_t length) {
    void* probe = AllocateBuffer(length + 1);
    if (probe == nullptr) return false;
    FreeBuffer(probe);
    return true;
}

// Another program wrote the block, so its text need not end inside it: every
// read is bounded by the block's size. Returns nullptr with the text in text,
// or the error text.
static const char* readUnicodeText(HANDLE handle, std::string& text) {
    const auto* locked = static_cast<const WideChar*>(GlobalLock(handle));
    if (locked == nullptr) return "无法锁定Unicode文本数据";
    const char* error = nullptr;
    std::size_t units = GlobalSize(handle) / sizeof(WideChar);
    const WideChar* terminated = locked;
    WideChar* bounded = nullptr;
    if (std::find(locked, locked + units, WideChar(0)) == locked + units) {
        bounded = static_cast<WideChar*>(AllocateBuffer((units + 1) * sizeof(WideChar)));
        if (bounded == nullptr) {
            GlobalUnlock(handle);
            return textTooLarge;
        }
        std::copy(locked, locked + units, bounded);
        bounded[units] = WideChar(0);
        terminated = bounded;
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, terminated, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        // The platform refused to convert what it offered as text.
        error = "剪贴板内容非文本格式";
    } else if (!memoryAvailable(static_cast<std::size_t>(size))) {  // the terminator included
        error = textTooLarge;
    } else {
        text.assign(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, terminated, -1, text.data(), size, nullptr, nullptr);
        text.pop_back();  // the terminator
    }
    if (bounded != nullptr) FreeBuffer(bounded);
    GlobalUnlock(handle);
    return error;
}

static const char* readAnsiText(HANDLE handle, std::string& text) {
    const auto* locked = static_cast<const char*>(GlobalLock(handle));
    if (locked == nullptr) return "无法锁定ANSI文本数据";
    const char* error = nullptr;
    std::size_t size = GlobalSize(handle);
    const void* terminator = size != 0 ? std::memchr(locked, 0, size) : nullptr;
    std::size_t length = terminator != nullptr
                             ? static_cast<std::size_t>(static_cast<const char*>(terminator) - locked)
                             : size;
    if (memoryAvailable(length)) {
        text.assign(locked, length);
    } else {
        error = textTooLarge;
    }
    GlobalUnlock(handle);
    return error;
}

// A program that has just copied may hold the clipboard open a moment
// after its change count moved (RichEdit's OLE clipboard still writes its
// formats): that is waited for, briefly. 50 ms is many times the few
// milliseconds such a copier takes on a busy machine, and little enough for a
// pass when a program holds the clipboard for good.
constexpr DWORD heldByCopierMilliseconds = 50;
constexpr DWORD heldByCopierStepMilliseconds = 2;

static bool openClipboardSoon() {
    for (DWORD waited = 0;; waited += heldByCopierStepMilliseconds) {
        if (OpenClipboard(nullptr)) return true;
        if (waited >= heldByCopierMilliseconds) return false;
        Sleep(heldByCopierStepMilliseconds);
    }
}

Data GetClipboardText() {
    Data result;
    if (!openClipboardSoon()) {
        result.message = "无法打开剪贴板";
        return result;
    }
    std::string text;
    const char* error = "剪贴板内容非文本格式";
    if (HANDLE unicode = GetClipboardData(CF_UNICODETEXT)) {
        error = readUnicodeText(unicode, text);
    } else if (HANDLE ansi = GetClipboardData(CF_TEXT)) {
        error = readAnsiText(ansi, text);
    }
    CloseClipboard();
    if (error != nullptr) {
        result.message = error;
    } else {
        // A view that copies a message with its paragraph mark ("help\r")
        // would otherwise turn every command into an unknown one.
        removeTrailingLineBreaks(text);
        result.success = true;
        result.message = std::move(text);
    }
    return result;
}

bool CopyTextToClipboard(const WideString& text) {
    if (!openClipboardSoon()) return false;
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

std::uint64_t GetClipboardSequence() { return GetClipboardSequenceNumber(); }
