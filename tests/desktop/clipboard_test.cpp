/*
 * Drives GetClipboardText and CopyTextToClipboard against a simulated Windows clipboard, and
 * checks the text returned, the order of platform calls and that nothing stays open, locked or
 * allocated. A test fills Sim().clipboard, a map from format number to raw bytes, and may name
 * platform calls that must fail. It then runs the operation and compares the recorded calls and
 * the clipboard left behind. One table covers the outcomes of reading; the other tests pin call
 * sequences, cleanup after failures and the exact bytes written.
 */
#include <cstdint>
#include <map>
#include <vector>

#include "desktop_test_support.h"

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte of each unit before the high one, the little-endian layout of a
// CF_UNICODETEXT block: 顶 (U+9876) becomes 76 98. No terminator is added, so the result alone
// stands for a block whose writer left it out.
static Bytes utf16Bytes(const std::u16string& text) {
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// The terminator is added before the split and so becomes two zero bytes: an empty text gives a
// block of 2 bytes, not an empty block.
static Bytes terminated(const std::u16string& text) { return utf16Bytes(text + u'\0'); }

// One row of the read table: what the clipboard holds and which calls fail, then the outcome. On
// failure message carries the error text instead of clipboard text, so success has to be compared
// as well.
struct ReadCase {
    const char* name;
    // A missing key means the format is not offered, which differs from a key with an empty block:
    // ClipboardEmpty fails, UnicodeEmptyBlock succeeds with an empty text.
    std::map<UINT, Bytes> clipboard;
    // Calls named here fail every time, unlike those in Sim().failingOnce, which fail at one given
    // count.
    std::vector<std::string> failing;
    bool success;
    std::string message;
};

// Failures name the case instead of dumping its bytes.
static void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ClipboardRead : public DesktopTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ClipboardRead, GivesTextOrErrorAndClosesWhatItOpened) {
    const ReadCase& c = GetParam();
    Sim().clipboard = c.clipboard;
    for (const std::string& name : c.failing) Sim().failing.insert(name);

    Data data = GetClipboardText();

    EXPECT_EQ(data.success, c.success);
    EXPECT_EQ(data.message, c.message);
    const auto calls = SimCallNames();
    // Stops the test on an empty record, because front() and back() below are undefined without an
    // element.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(Sim().calls.front().arguments, "0") << "no owner window";
    // A refused OpenClipboard must be the last call, since there is nothing to close. In the other
    // cases CloseClipboard comes last, whatever failed in between.
    EXPECT_EQ(calls.back(), Sim().failing.count("OpenClipboard") ? "OpenClipboard" : "CloseClipboard");
    EXPECT_EQ(Sim().clipboard, c.clipboard) << "a read leaves the clipboard as it was";
    EXPECT_EQ(SimLeakReport(), "");
}

static const Bytes gbkNiHao = {0xC4, 0xE3, 0xBA, 0xC3};  // 你好 in code page 936

// Unicode blocks come back as UTF-8; a lone surrogate has no UTF-8 form and becomes U+FFFD, the
// bytes EF BF BD. CF_TEXT bytes come back unconverted. UnicodeOddSize has 3 bytes, one whole unit
// and half of another, and the half is dropped. Format 2 is CF_BITMAP, so OnlyAnImage offers no
// text. The closing lambda turns name into the test's suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipboardRead,
    ::testing::Values(
        ReadCase{"Ascii", {{CF_UNICODETEXT, terminated(u"hello")}}, {}, true, "hello"},
        ReadCase{"Chinese", {{CF_UNICODETEXT, terminated(u"顶替")}}, {}, true, "顶替"},
        ReadCase{"Emoji", {{CF_UNICODETEXT, terminated(u"\xD83D\xDE00")}}, {}, true, "\xF0\x9F\x98\x80"},
        ReadCase{"LoneSurrogate", {{CF_UNICODETEXT, terminated(u"a\xD800")}}, {}, true, "a\xEF\xBF\xBD"},
        ReadCase{"Empty", {{CF_UNICODETEXT, terminated(u"")}}, {}, true, ""},
        // Trailing line breaks go, of any kind and number; inner ones stay.
        ReadCase{"ParagraphMarkRemoved", {{CF_UNICODETEXT, terminated(u"/help\r")}}, {}, true, "/help"},
        ReadCase{"LineBreakRemoved", {{CF_UNICODETEXT, terminated(u"/help\r\n")}}, {}, true, "/help"},
        ReadCase{"LineFeedsRemoved", {{CF_UNICODETEXT, terminated(u"/help\n\n")}}, {}, true, "/help"},
        ReadCase{"InnerBreaksKept", {{CF_UNICODETEXT, terminated(u"a\r\nb\nc\r\n\r")}}, {}, true, "a\r\nb\nc"},
        ReadCase{"OnlyBreaks", {{CF_UNICODETEXT, terminated(u"\r\n\r\n")}}, {}, true, ""},
        ReadCase{"LeadingBreakKept", {{CF_UNICODETEXT, terminated(u"\n/help")}}, {}, true, "\n/help"},
        ReadCase{"AnsiParagraphMarkRemoved", {{CF_TEXT, Bytes{'/', 'h', 'i', '\r', 0}}}, {}, true, "/hi"},
        ReadCase{"EmbeddedNul", {{CF_UNICODETEXT, terminated(std::u16string(u"ab\0cd", 5))}}, {}, true, "ab"},
        // Blocks written by another program without a terminator end at the block's end.
        ReadCase{"UnicodeWithoutTerminator", {{CF_UNICODETEXT, utf16Bytes(u"ab")}}, {}, true, "ab"},
        ReadCase{"UnicodeOddSize", {{CF_UNICODETEXT, Bytes{'a', 0, 'b'}}}, {}, true, "a"},
        ReadCase{"UnicodeEmptyBlock", {{CF_UNICODETEXT, Bytes{}}}, {}, true, ""},
        ReadCase{"UnicodePreferredOverAnsi",
                 {{CF_UNICODETEXT, terminated(u"wide")}, {CF_TEXT, Bytes{'a', 'n', 's', 'i', 0}}}, {}, true,
                 "wide"},
        ReadCase{"AnsiUnconverted", {{CF_TEXT, Bytes{0xC4, 0xE3, 0xBA, 0xC3, 0}}}, {}, true,
                 std::string(gbkNiHao.begin(), gbkNiHao.end())},
        ReadCase{"AnsiEmbeddedNul", {{CF_TEXT, Bytes{'a', 0, 'b', 0}}}, {}, true, "a"},
        ReadCase{"AnsiWithoutTerminator", {{CF_TEXT, Bytes{'x', 'y'}}}, {}, true, "xy"},
        ReadCase{"ClipboardEmpty", {}, {}, false, "剪贴板内容非文本格式"},
        ReadCase{"OnlyAnImage", {{2, Bytes{1, 2, 3, 4}}}, {}, false, "剪贴板内容非文本格式"},
        ReadCase{"HeldByAnotherProgram", {{CF_UNICODETEXT, terminated(u"x")}}, {"OpenClipboard"}, false,
                 "无法打开剪贴板"},
        ReadCase{"UnicodeLockFailsAnsiNotConsulted",
                 {{CF_UNICODETEXT, terminated(u"x")}, {CF_TEXT, Bytes{'y', 0}}}, {"GlobalLock"}, false,
                 "无法锁定Unicode文本数据"},
        ReadCase{"AnsiLockFails", {{CF_TEXT, Bytes{'y', 0}}}, {"GlobalLock"}, false, "无法锁定ANSI文本数据"},
        // No memory for the text: a result, with the block unlocked and the
        // clipboard closed, instead of an exception that would end the program.
        ReadCase{"UnicodeOutOfMemory", {{CF_UNICODETEXT, terminated(u"x")}}, {"malloc"}, false,
                 "剪贴板文本过大 内存不足"},
        ReadCase{"UnterminatedUnicodeOutOfMemory", {{CF_UNICODETEXT, utf16Bytes(u"ab")}}, {"malloc"}, false,
                 "剪贴板文本过大 内存不足"},
        ReadCase{"AnsiOutOfMemory", {{CF_TEXT, Bytes{'y', 0}}}, {"malloc"}, false, "剪贴板文本过大 内存不足"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Both characters take 3 bytes in UTF-8, so the first WideCharToMultiByte call measures 6 + 1 = 7
// bytes and the second fills them. GlobalUnlock has to wait for the second pass, because the
// pointer from GlobalLock may not be used after it.
TEST_F(DesktopTest, UnicodeReadConvertsInTwoPassesAndUnlocksAfterCopying) {
    SimSetClipboardUnicode(u"顶替");
    SimSetClipboardAnsi("ignored");
    GetClipboardText();
    // The memory for the text is asked for without exceptions, then taken.
    EXPECT_EQ(SimCallNames(), names({"OpenClipboard", "GetClipboardData", "GlobalLock", "GlobalSize",
                                     "WideCharToMultiByte", "malloc", "free", "WideCharToMultiByte",
                                     "GlobalUnlock", "CloseClipboard"}));
    EXPECT_EQ(Sim().calls[1].arguments, "13");
    // 65001 is UTF-8. A source length of -1 reads up to the terminator and counts it in the
    // result; an output size of 0 asks for the needed size only.
    EXPECT_EQ(Sim().calls[4].arguments, "65001,0,-1,0");
    EXPECT_EQ(Sim().calls[5].arguments, "8") << "the string of 7 bytes and its terminator";
    EXPECT_EQ(Sim().calls[7].arguments, "65001,0,-1,7");
}

TEST_F(DesktopTest, ReadOutOfMemoryFreesUnlocksAndClosesBeforeReturning) {
    // The unterminated text's bounded copy is allocated; the text's is not.
    Sim().clipboard[CF_UNICODETEXT] = {'a', 0, 'b', 0};
    // The count is per call name: the first malloc goes through and the second fails.
    Sim().failingOnce["malloc"] = 2;
    Data data = GetClipboardText();
    EXPECT_FALSE(data.success);
    EXPECT_EQ(data.message, "剪贴板文本过大 内存不足");
    // The one free belongs to the bounded copy, the only allocation that succeeded. The second
    // conversion pass is absent because there is no buffer to convert into.
    EXPECT_EQ(SimCallNames(), names({"OpenClipboard", "GetClipboardData", "GlobalLock", "GlobalSize", "malloc",
                                     "WideCharToMultiByte", "malloc", "free", "GlobalUnlock", "CloseClipboard"}));
}

// The first GetClipboardData asks for 13, CF_UNICODETEXT, and finds nothing; only then is 1,
// CF_TEXT, asked for. No WideCharToMultiByte call follows, as ANSI bytes are copied unchanged.
TEST_F(DesktopTest, AnsiIsAskedOnlyWhenNoUnicodeTextIsOffered) {
    SimSetClipboardAnsi("plain");
    EXPECT_EQ(GetClipboardText().message, "plain");
    EXPECT_EQ(SimCallNames(), names({"OpenClipboard", "GetClipboardData", "GetClipboardData", "GlobalLock",
                                     "GlobalSize", "malloc", "free", "GlobalUnlock", "CloseClipboard"}));
    EXPECT_EQ(Sim().calls[1].arguments, "13");
    EXPECT_EQ(Sim().calls[2].arguments, "1");
}

struct WriteCase {
    const char* failingStep;  // nullptr: none
    bool result;
    bool previousContentKept;
};

// The failing steps stand in the order the writer reaches them. Only a refused OpenClipboard comes
// before EmptyClipboard, so only that failure keeps the previous content.
TEST_F(DesktopTest, WriteOutcomes) {
    const WriteCase cases[] = {
        {"OpenClipboard", false, true},
        {"GlobalAlloc", false, false},
        {"GlobalLock", false, false},
        {"SetClipboardData", false, false},
        {nullptr, true, false},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.failingStep != nullptr ? c.failingStep : "none");
        // Every case needs a fresh simulation: a failure inserted for the case before would
        // otherwise still be in force.
        SimReset();
        SimSetClipboardUnicode(u"previous");
        SimSetClipboardAnsi("previous");
        // A copy, since the write changes Sim().clipboard itself.
        const auto previous = Sim().clipboard;
        if (c.failingStep != nullptr) Sim().failing.insert(c.failingStep);

        EXPECT_EQ(CopyTextToClipboard(u"顶替"), c.result);

        if (c.previousContentKept) {
            EXPECT_EQ(Sim().clipboard, previous);
        } else if (c.result) {
            // Comparing the whole map also shows that the old CF_TEXT entry is gone, which a look
            // at the Unicode block alone would miss.
            EXPECT_EQ(Sim().clipboard, (std::map<UINT, Bytes>{{CF_UNICODETEXT, terminated(u"顶替")}}));
        } else {
            EXPECT_TRUE(Sim().clipboard.empty()) << "the previous content is gone once emptied";
        }
        EXPECT_FALSE(Sim().clipboardOpen);
        // SetClipboardData takes over the block only when it succeeds. If it or GlobalLock fails,
        // the block still belongs to the writer, which must free it.
        EXPECT_EQ(Sim().liveBlocksNotOnClipboard, 0) << "a block not handed over is freed";
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(DesktopTest, WriteSequenceAndBlockSize) {
    EXPECT_TRUE(CopyTextToClipboard(u"顶替"));
    // The block is unlocked before SetClipboardData, because after that call it belongs to the
    // system.
    EXPECT_EQ(SimCallNames(), names({"OpenClipboard", "EmptyClipboard", "GlobalAlloc", "GlobalLock", "GlobalUnlock",
                                     "SetClipboardData", "CloseClipboard"}));
    // Flag 2 is GMEM_MOVEABLE, which SetClipboardData requires, and (2 + 1) units of 2 bytes make
    // 6.
    EXPECT_EQ(Sim().calls[2].arguments, "2,6") << "movable, two code units and the terminator";
}

// The embedded NUL case has 5 units, so the block is (5 + 1) * 2 = 12 bytes. a, b and the NUL fill
// the first 6, and the other 6 keep the fill value.
TEST_F(DesktopTest, WrittenBlocksHoldTheTextUpToItsFirstNul) {
    struct Case {
        std::u16string text;
        Bytes block;
    };
    const Case cases[] = {
        {u"", Bytes{0, 0}},
        {u"a", Bytes{'a', 0, 0, 0}},
        // Sized for the whole text; past the NUL the block is not written (the
        // simulation fills fresh blocks with 0xCD).
        {std::u16string(u"ab\0cd", 5), Bytes{'a', 0, 'b', 0, 0, 0, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD}},
    };
    for (const Case& c : cases) {
        SimReset();
        EXPECT_TRUE(CopyTextToClipboard(c.text));
        EXPECT_EQ(Sim().clipboard[CF_UNICODETEXT], c.block);
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(DesktopTest, PlaceholderRoundTrip) {
    ASSERT_TRUE(CopyTextToClipboard(u"顶替"));
    Data data = GetClipboardText();
    EXPECT_TRUE(data.success);
    EXPECT_EQ(data.message, "顶替");
    // An empty text is still a text: it must be written as a lone terminator and read back as a
    // success, not as missing text.
    ASSERT_TRUE(CopyTextToClipboard(u""));
    data = GetClipboardText();
    EXPECT_TRUE(data.success);
    EXPECT_EQ(data.message, "");
}
