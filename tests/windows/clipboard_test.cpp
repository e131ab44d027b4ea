#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

#include <windows.h>

#include "desktop/desktop.h"

// Replaces the clipboard's content with one block in one format, as another
// program would put it there.
static bool PutClipboardBlock(UINT format, const void* bytes, size_t size) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* target = block != nullptr ? GlobalLock(block) : nullptr;
    bool handed = false;
    if (target != nullptr) {
        std::memcpy(target, bytes, size);
        GlobalUnlock(block);
        handed = SetClipboardData(format, block) != nullptr;
    }
    if (!handed && block != nullptr) GlobalFree(block);
    CloseClipboard();
    return handed;
}

static bool EmptyTheClipboard() {
    if (!OpenClipboard(nullptr)) return false;
    const bool emptied = EmptyClipboard() != 0;
    CloseClipboard();
    return emptied;
}

// Size of the clipboard's block in one format; 0 when there is none.
static SIZE_T ClipboardBlockSize(UINT format) {
    if (!OpenClipboard(nullptr)) return 0;
    HANDLE block = GetClipboardData(format);
    const SIZE_T size = block != nullptr ? GlobalSize(block) : 0;
    CloseClipboard();
    return size;
}

struct RoundTrip {
    const char* name;
    std::wstring written;
    std::string read;
};

TEST(Clipboard, WrittenTextIsReadBackAsUtf8FromABlockSizedForTheWholeText) {
    const RoundTrip cases[] = {
        {"ASCII", L"/passphraseList", "/passphraseList"},
        {"Chinese", L"你好，世界", "你好，世界"},
        {"placeholder", L"顶替", "\xE9\xA1\xB6\xE6\x9B\xBF"},
        {"empty", L"", ""},
        {"outside the BMP", L"a\xD83D\xDE00", "a\xF0\x9F\x98\x80"},
        {"trailing line breaks removed", L"line\r\nnext\r\n", "line\r\nnext"},
        {"paragraph mark removed", L"/help\r", "/help"},
        {"embedded NUL ends the text", std::wstring(L"ab\0cd", 5), "ab"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CopyTextToClipboard(c.written));
        EXPECT_EQ(ClipboardBlockSize(CF_UNICODETEXT), 2 * (c.written.size() + 1));
        const Data read = GetClipboardText();
        EXPECT_TRUE(read.success);
        EXPECT_EQ(read.message, c.read);
    }
}

// Raw bytes of the clipboard's block in one format, up to the first NUL byte.
static std::string ClipboardBytes(UINT format) {
    std::string bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    HANDLE block = GetClipboardData(format);
    const char* text = block != nullptr ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (text != nullptr) {
        bytes.assign(text, strnlen(text, GlobalSize(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

TEST(Clipboard, WriteReplacesThePreviousContentInEveryFormat) {
    const char ansi[] = "old ANSI text";
    ASSERT_TRUE(PutClipboardBlock(CF_TEXT, ansi, sizeof ansi));
    ASSERT_TRUE(CopyTextToClipboard(L"new"));
    // The system offers the Unicode text converted to ANSI, never the old block.
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "new");
    EXPECT_EQ(GetClipboardText().message, "new");
}

// UTF-8 form of a text in the system's ANSI code page.
static std::string AnsiToUtf8(const std::string& ansi) {
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                        utf8.data(), static_cast<int>(utf8.size()), nullptr,
                                                        nullptr)));
    return utf8;
}

// When only ANSI text is offered, the system converts it to Unicode text on
// request, so the read takes the Unicode path and a non-ASCII byte arrives as
// UTF-8, not in the ANSI code page.
TEST(Clipboard, TextOfferedOnlyAsAnsiIsRead) {
    const std::string texts[] = {"/help", "caf\xE9 \xA3"};
    for (const std::string& ansi : texts) {
        ASSERT_TRUE(PutClipboardBlock(CF_TEXT, ansi.c_str(), ansi.size() + 1));
        const Data read = GetClipboardText();
        EXPECT_TRUE(read.success);
        EXPECT_EQ(read.message, AnsiToUtf8(ansi));
    }
}

TEST(Clipboard, ContentWithoutTextIsReportedAsNotText) {
    const UINT privateFormat = RegisterClipboardFormatW(L"TessuvoTestPrivate");
    const char bytes[] = {1, 2, 3, 4};
    ASSERT_TRUE(PutClipboardBlock(privateFormat, bytes, sizeof bytes));
    Data read = GetClipboardText();
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "剪贴板内容非文本格式");

    ASSERT_TRUE(EmptyTheClipboard());
    read = GetClipboardText();
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "剪贴板内容非文本格式");
}

// Another program holds the clipboard open: here a second thread with a
// window of its own.
TEST(Clipboard, ClipboardHeldOpenElsewhereFailsBothWaysAndKeepsItsContent) {
    ASSERT_TRUE(CopyTextToClipboard(L"before"));
    std::promise<bool> opened;
    std::promise<void> release;
    std::thread holder([&] {
        HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        const bool held = OpenClipboard(owner) != 0;
        opened.set_value(held);
        release.get_future().wait();
        if (held) CloseClipboard();
        DestroyWindow(owner);
    });
    const bool held = opened.get_future().get();

    const Data read = GetClipboardText();
    const bool written = CopyTextToClipboard(L"after");
    release.set_value();
    holder.join();

    ASSERT_TRUE(held);
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "无法打开剪贴板");
    EXPECT_FALSE(written);
    const Data after = GetClipboardText();
    EXPECT_TRUE(after.success);
    EXPECT_EQ(after.message, "before");
}
