/*
 * Checks how text becomes keyboard input and how UTF-8 becomes UTF-16. Typing is compared batch by
 * batch with the recorded SendInput calls, three for each code unit, while the conversion is
 * compared by its result and by the arguments of its two platform calls. Empty text must reach the
 * platform in neither case.
 */
#include "desktop_test_support.h"
#include "input_records.h"

// The three batches that type one code unit.
static void expectTypedUnit(const std::vector<SimInputBatch>& batches, std::size_t first, WORD unit) {
    SCOPED_TRACE("code unit " + std::to_string(unit));
    // Stops this helper before it indexes past the recorded batches; the calling test goes on.
    ASSERT_GE(batches.size(), first + 3);
    expectBatch(batches[first], {{INPUT_KEYBOARD, 0, unit, KEYEVENTF_UNICODE}});
    expectBatch(batches[first + 1], {{INPUT_KEYBOARD, 0, unit, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP}});
    // End goes down and up within one batch, unlike the unit itself, whose press and release are
    // separate batches.
    expectBatch(batches[first + 2], {{INPUT_KEYBOARD, VK_END, 0, 1}, {INPUT_KEYBOARD, VK_END, 0, 3}});
}

TEST_F(DesktopTest, TypingGoesByCodeUnitEachFollowedByEnd) {
    struct Case {
        const char* utf8;
        std::vector<WORD> units;
    };
    const Case cases[] = {
        {"ab", {'a', 'b'}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},  // U+1F600 as its surrogate pair
        {"中\n", {0x4E2D, 0x000A}},              // a line feed is a Unicode event, never Enter
    };
    for (const Case& c : cases) {
        SimReset();
        EXPECT_EQ(captureStdout([&] { SendUnicodeText(c.utf8); }), "");
        const auto& batches = Sim().batches;
        // The emoji has two units and so 6 batches, the second unit starting at batch 3. A wrong
        // count ends the test before the units are compared.
        ASSERT_EQ(batches.size(), 3 * c.units.size()) << c.utf8;
        for (std::size_t i = 0; i < c.units.size(); ++i) expectTypedUnit(batches, 3 * i, c.units[i]);
    }
}

TEST_F(DesktopTest, TypingNothingMakesNoPlatformCall) {
    SendUnicodeText("");
    SendUnicodeTextW(WideString());
    EXPECT_TRUE(Sim().calls.empty());
}

TEST_F(DesktopTest, Utf8ToWideConvertsEveryByteWithReplacementForMalformedInput) {
    struct Case {
        std::string utf8;
        std::u16string expected;
    };
    // A sequence cut short becomes one U+FFFD for the bytes that fitted so far, so E4 B8 gives
    // one. Bytes that cannot start or continue a sequence are replaced one by one, so ED A0 80
    // gives three.
    const Case cases[] = {
        {"中文字", u"中文字"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // the byte length is explicit
        {"\xFF", u"\xFFFD"},
        {"a\xE4\xB8", u"a\xFFFD"},                          // cut short at the end
        {"\xE4\xB8z", u"\xFFFDz"},                          // cut short before an ASCII byte
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // an encoded surrogate
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                      // an overlong form
    };
    for (const Case& c : cases) {
        Sim().calls.clear();
        EXPECT_EQ(UTF8ToWide(c.utf8), c.expected);
        const std::string length = std::to_string(c.utf8.size());
        ASSERT_EQ(SimCallNames(), names({"MultiByteToWideChar", "MultiByteToWideChar"}));
        // The first call passes an output size of 0 to learn the length, the second passes that
        // length: 中文字 has 9 bytes and 3 units, giving 65001,0,9,0 and then 65001,0,9,3.
        EXPECT_EQ(Sim().calls[0].arguments, "65001,0," + length + ",0");
        EXPECT_EQ(Sim().calls[1].arguments, "65001,0," + length + "," + std::to_string(c.expected.size()));
    }
    Sim().calls.clear();
    // Has to return before the platform is asked, because MultiByteToWideChar treats a length of 0
    // as a failure.
    EXPECT_EQ(UTF8ToWide(""), u"");
    EXPECT_TRUE(Sim().calls.empty());
}
