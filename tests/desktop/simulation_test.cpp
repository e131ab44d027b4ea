// The simulation itself: the other tests trust it to convert text as Windows
// does, to catch misuse and leaks, and to keep time.
#include <algorithm>
#include <functional>

#include "desktop_test_support.h"

TEST(Simulation, ConvertsUtf8ToUtf16AsWindowsDoes) {
    SimReset();
    char16_t out[8] = {};
    // -1 counts the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, nullptr, 0), 3);
    // Two letters and the terminator make 3, the same count that the size query above gave without
    // an output buffer.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, out, 8), 3);
    EXPECT_EQ(std::u16string(out, 3), std::u16string(u"ab\0", 3));
    // Too small an output fails; a length of 0 fails.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, out, 2), 0);
    // An explicit length of 0 is an error, not an empty text, so callers have to handle empty
    // input before they convert.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, nullptr, 0), 0);
    EXPECT_EQ(SimLeakReport(), "");
}

TEST(Simulation, ConvertsUtf16ToUtf8AsWindowsDoes) {
    SimReset();
    struct Case {
        std::u16string text;
        std::string utf8;
    };
    const Case cases[] = {
        {u"顶替", "顶替"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xD83D", "\xEF\xBF\xBD"},        // a lone high surrogate
        {u"\xDE00x", "\xEF\xBF\xBDx"},      // a lone low surrogate
        {u"\xD83Dx", "\xEF\xBF\xBDx"},      // a high surrogate without its partner
    };
    for (const Case& c : cases) {
        // The first call has no output buffer and only asks for the size. With length -1 that size
        // includes the terminator: 顶替 takes 6 bytes, so 7 is returned.
        int size = WideCharToMultiByte(CP_UTF8, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr);
        ASSERT_EQ(size, static_cast<int>(c.utf8.size()) + 1);
        // Filled with x so that the comparison below also proves that the terminator was written
        // and not merely left over from a zeroed buffer.
        std::string out(static_cast<std::size_t>(size), 'x');
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, c.text.c_str(), -1, out.data(), size, nullptr, nullptr), size);
        EXPECT_EQ(out, c.utf8 + '\0');
    }
    char small[2];
    // 顶 needs three bytes in UTF-8. Two are too few, and the call returns 0 instead of a partial
    // character.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"顶", 1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(SimLeakReport(), "");
}

// Each action either leaves one thing held or makes one wrong call. Only a non-empty report is
// required, not its wording; the case name identifies the action when the check fails.
TEST(Simulation, ReportsEveryResourceLeftHeldAndEveryMisuse) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"device context", [] { GetDC(nullptr); }},
        {"clipboard", [] { OpenClipboard(nullptr); }},
        {"locked block", [] { GlobalLock(GlobalAlloc(GMEM_MOVEABLE, 2)); }},
        {"unfreed block", [] { GlobalAlloc(GMEM_MOVEABLE, 2); }},
        {"module", [] { LoadLibraryW(u"user32.dll"); }},
        {"registry key",
         [] {
             // The key has to exist for the open to hand out a handle, which the action then
             // leaves unclosed.
             Sim().displayKeyExists = true;
             HKEY key = nullptr;
             RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop\\WindowMetrics", 0, KEY_READ, &key);
         }},
        {"pipe", [] { _popen("true", "r"); }},
        {"heap buffer", [] { AllocateBuffer(8); }},
        {"free of a buffer never allocated",
         [] {
             char local = 0;
             FreeBuffer(&local);
         }},
        {"unlock of an unlocked block",
         [] {
             // Never locked, so the unlock has nothing to undo. The block is freed afterwards,
             // which leaves the unlock as the only thing to report.
             HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2);
             GlobalUnlock(block);
             GlobalFree(block);
         }},
        {"double free",
         [] {
             HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2);
             GlobalFree(block);
             GlobalFree(block);
         }},
        {"release of an unknown context", [] { ReleaseDC(nullptr, nullptr); }},
        {"close of a closed clipboard", [] { CloseClipboard(); }},
        {"free of a block the clipboard owns",
         [] {
             OpenClipboard(nullptr);
             HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2);
             // From here the block belongs to the clipboard, so the program's own GlobalFree below
             // is the misuse.
             SetClipboardData(CF_UNICODETEXT, block);
             GlobalFree(block);
             CloseClipboard();
         }},
        {"unterminated text read past its block",
         [] {
             // One UTF-16 unit in two bytes, the letter a, with no terminating unit after it.
             Sim().clipboard[CF_UNICODETEXT] = {'a', 0};
             OpenClipboard(nullptr);
             HANDLE block = GetClipboardData(CF_UNICODETEXT);
             auto* text = static_cast<const WCHAR*>(GlobalLock(block));
             Sim().clipboard[CF_UNICODETEXT] = {'a', 0, 'b', 0};  // still ends without a NUL
             // Length -1 makes the conversion search for a terminator. Neither text set above
             // contains one, so the search has to run past the end of the block.
             WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
             GlobalUnlock(block);
             CloseClipboard();
         }},
    };
    for (const auto& [name, action] : cases) {
        // Clears what the previous action left behind; otherwise its leak would make the next case
        // pass without reporting anything itself.
        SimReset();
        action();
        EXPECT_NE(SimLeakReport(), "") << name;
    }
    SimReset();
}

TEST(Simulation, ClipboardOwnsAHandedOverBlockUntilEmptied) {
    SimReset();
    OpenClipboard(nullptr);
    EmptyClipboard();
    // Four bytes hold two UTF-16 units: z and the terminator.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    const std::uint8_t text[4] = {'z', 0, 0, 0};
    std::copy(text, text + 4, bytes);
    EXPECT_EQ(Sim().lockedBlocks, 1);
    GlobalUnlock(block);
    // Unlocked but not yet handed over, the block still counts as the program's own.
    // SetClipboardData below brings the count to 0 without any GlobalFree.
    EXPECT_EQ(Sim().liveBlocksNotOnClipboard, 1);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    EXPECT_EQ(Sim().liveBlocksNotOnClipboard, 0);
    // Reading gives back the same handle, not a copy, so the reader must not free it either.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), block);
    CloseClipboard();
    EXPECT_EQ(SimClipboardUnicode(), std::u16string(u"z"));
    EXPECT_EQ(SimLeakReport(), "");
}

TEST(Simulation, SendInputRefusedByNameOnceOrInPartInsertsOnlyTheFirstRecords) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<UINT> inserted;  // by three successive batches of two records
    };
    // failing refuses every call by that name, while failingOnce refuses a single call, counted
    // from 1: the value 2 stops the second batch and lets the third through, hence 2, 0, 2. The
    // cap of one record applies to each batch separately.
    const Case cases[] = {
        {"all", [] {}, {2, 2, 2}},
        {"failing", [] { Sim().failing.insert("SendInput"); }, {0, 0, 0}},
        {"second call fails", [] { Sim().failingOnce["SendInput"] = 2; }, {2, 0, 2}},
        {"one record at most", [] { Sim().sendInputInsertsAtMost = 1; }, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimReset();
        c.arrange();
        std::vector<std::size_t> seenByHook;
        // The hook refers to this round's vector, so no input may be sent after the round ends
        // until the simulation is reset.
        Sim().onSendInput = [&](const std::vector<INPUT>& records) { seenByHook.push_back(records.size()); };
        std::vector<UINT> inserted;
        std::vector<std::size_t> expectedSeen;
        for (int batch = 0; batch < 3; ++batch) {
            INPUT records[2] = {};
            inserted.push_back(SendInput(2, records, sizeof(INPUT)));
            EXPECT_EQ(Sim().batches.back().inserted, inserted.back());
            // A batch that inserted nothing does not reach the hook. For 2, 0, 2 the hook
            // therefore sees only 2, 2, although three batches are recorded.
            if (inserted.back() != 0) expectedSeen.push_back(inserted.back());
        }
        EXPECT_EQ(inserted, c.inserted);
        EXPECT_EQ(seenByHook, expectedSeen) << "the hook sees only what was inserted";
        EXPECT_EQ(Sim().batches.size(), 3u) << "every batch is recorded as sent";
    }
    SimReset();
}

TEST(Simulation, SleepAdvancesTheVirtualClockAndFiresEventsInOrder) {
    SimReset();
    std::vector<std::uint64_t> firedAt;
    // Scheduled first but due last: events fire by their time, not in the order in which they were
    // added.
    SimAt(300, [&] { firedAt.push_back(Sim().nowMs); });
    // SimAt takes an absolute time. The inner event, added at 100 for 150, fires at 150 and not at
    // 250, still within the same Sleep.
    SimAt(100, [&] {
        firedAt.push_back(Sim().nowMs);
        SimAt(150, [&] { firedAt.push_back(Sim().nowMs); });  // scheduled while sleeping
    });
    Sleep(200);
    EXPECT_EQ(firedAt, (std::vector<std::uint64_t>{100, 150}));
    // The clock runs on to the end of the sleep even though the last event fired at 150.
    EXPECT_EQ(Sim().nowMs, 200u);
    // Ends exactly at 300, which shows that an event due at the last moment of a sleep still
    // fires.
    Sleep(100);
    EXPECT_EQ(firedAt, (std::vector<std::uint64_t>{100, 150, 300}));
    EXPECT_EQ(Sim().nowMs, 300u);
}
