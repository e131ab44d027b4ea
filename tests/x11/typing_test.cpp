// Typing into a plain Xlib window of the test's own: every text arrives
// exactly, and the keyboard map is the same afterwards.
#include <gtest/gtest.h>

#include "desktop/input.h"
#include "mixed_text.h"
#include "test_window.h"
#include "x11_test_support.h"

namespace {
struct TypingCase {
    const char* name;
    std::string text;
    std::string arrives;
};

class TypingTest : public ::testing::TestWithParam<TypingCase> {};
}  // namespace

TEST_P(TypingTest, ArrivesExactlyAndLeavesTheKeymapAsItWas) {
    const TypingCase& typed = GetParam();
    std::string keymapBefore = CommandOutput("xmodmap -pke");
    TestWindow window;
    ASSERT_TRUE(window.ready());
    CapturedOutput output;
    SendUnicodeText(typed.text);
    output.finish();
    EXPECT_EQ(window.settledText(), typed.arrives);
    EXPECT_EQ(output.err, "");
    EXPECT_GE(window.endKeys(), typed.text.empty() ? 0 : 1);
    EXPECT_EQ(CommandOutput("xmodmap -pke"), keymapBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypingTest,
    ::testing::Values(TypingCase{"ascii", "Hello, World! ~`{}|\\\"' <> 0123456789", "Hello, World! ~`{}|\\\"' <> 0123456789"},
                      TypingCase{"chinese", "你好，世界。顶替", "你好，世界。顶替"},
                      TypingCase{"accentedCapitals", "ÀÉÎÕÜÇÑ àéîõüçñ", "ÀÉÎÕÜÇÑ àéîõüçñ"},
                      TypingCase{"emoji", "😀🎉👍🏽🚀", "😀🎉👍🏽🚀"},
                      TypingCase{"lineBreakAndTab", "a\nb\tc\r\nd", "a\nb\tc\nd"},
                      TypingCase{"empty", "", ""},
                      TypingCase{"mixed500", MixedText500(), MixedText500()}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });
