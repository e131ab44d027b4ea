// Replies are pasted: the text goes on the clipboard, Ctrl+V is pressed, and
// the clipboard gets back what it held before: for other programs once they
// have stopped asking for a while, for the program's own next read at once. A clipboard manager that reads
// every new clipboard is present throughout, so that only the focused
// client's own request counts as the paste. A client that ignores Ctrl+V gets
// the reply typed, with one warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/clipboard.h"
#include "desktop/input.h"
#include "mixed_text.h"
#include "test_window.h"
#include "x11_test_support.h"

static const std::string placeholder = "顶替";
static const std::string unreadPasteLine = "[WARNING]聊天窗口未读取粘贴内容 改为逐字输入\n\n";

static TestWindowOptions clipboardManager() {
    TestWindowOptions manager;
    manager.x = 600;
    manager.readsEveryClipboard = true;
    return manager;
}

static TestWindowOptions chatClient(bool pastes) {
    TestWindowOptions client;
    client.pastes = pastes;
    return client;
}

namespace {
struct PasteCase {
    const char* name;
    std::string text;
    std::string arrives;
};

class PasteTest : public ::testing::TestWithParam<PasteCase> {};
}  // namespace

TEST_P(PasteTest, ArrivesExactlyInOnePasteAndThePlaceholderGoesBack) {
    const PasteCase& pasted = GetParam();
    TestWindow manager(clipboardManager());
    TestWindow window(chatClient(true));
    ASSERT_TRUE(manager.ready() && window.ready());
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
    CapturedOutput output;
    SendUnicodeText(pasted.text);
    output.finish();
    EXPECT_EQ(window.settledText(), pasted.arrives);
    EXPECT_EQ(window.pastes(), 1);
    EXPECT_EQ(window.endKeys(), 0);  // nothing typed
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(CommandOutput("sleep 0.5; timeout 5 xclip -o -selection clipboard"), placeholder);
}

// The next pass's read comes before the clipboard has been quiet for long:
// it reads the placeholder all the same, never the reply.
TEST(PasteTest, AReadRightAfterThePasteGivesThePlaceholder) {
    TestWindow window(chatClient(true));
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
    SendUnicodeText("reply");
    Data read = GetClipboardText();
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message, placeholder);
    EXPECT_EQ(CommandOutput("timeout 5 xclip -o -selection clipboard"), placeholder);
    EXPECT_EQ(window.settledText(), "reply");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PasteTest,
    ::testing::Values(PasteCase{"ascii", "hello world 123 ~!$^()_", "hello world 123 ~!$^()_"},
                      PasteCase{"chineseAndEmoji", "你好，世界。😀🎉👍🏽", "你好，世界。😀🎉👍🏽"},
                      // What typing would give: "\r\n" one line break, other control characters left out.
                      PasteCase{"controlCharacters", std::string("a\nb\tc\r\nd\x01", 9) + '\0' + "e", "a\nb\tc\nde"},
                      PasteCase{"mixed500", MixedText500(), MixedText500()}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST(PasteTest, AnEmptyTextPastesNothing) {
    TestWindow window(chatClient(true));
    ASSERT_TRUE(window.ready());
    SendUnicodeText("");
    SendUnicodeText("\x01\x02");
    window.settledText();
    EXPECT_EQ(window.keys().size(), 0u);
}

// The guard is asked before Ctrl+V: a no leaves the client untouched and the
// placeholder on the clipboard.
TEST(PasteTest, AGuardThatRefusesStopsItBeforeCtrlV) {
    TestWindow window(chatClient(true));
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
    int asked = 0;
    EXPECT_FALSE(SendUnicodeTextGuarded("reply", [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(window.settledText(), "");
    EXPECT_EQ(window.keys().size(), 0u);
    EXPECT_EQ(CommandOutput("timeout 5 xclip -o -selection clipboard"), placeholder);
}

// The clipboard manager asks for every new clipboard, the client never does:
// after a second the reply is typed, with the warning once, and the
// clipboard holds the placeholder again before the first typed batch.
TEST(PasteFallbackTest, AClientThatIgnoresCtrlVGetsTheReplyTypedWithAWarning) {
    TestWindow manager(clipboardManager());
    TestWindow window(chatClient(false));
    ASSERT_TRUE(manager.ready() && window.ready());
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
    std::vector<std::string> clipboardWhileTyping;
    int asked = 0;
    auto mayGoOn = [&] {
        if (++asked > 1) clipboardWhileTyping.push_back(GetClipboardText().message);
        return true;
    };
    CapturedOutput output;
    EXPECT_TRUE(SendUnicodeTextGuarded(MixedText500(), mayGoOn));
    output.finish();
    EXPECT_EQ(window.settledText(), MixedText500());
    EXPECT_EQ(window.pastes(), 0);
    EXPECT_EQ(output.err, unreadPasteLine);
    EXPECT_EQ(output.out, "");
    ASSERT_FALSE(clipboardWhileTyping.empty());
    for (const std::string& held : clipboardWhileTyping) EXPECT_EQ(held, placeholder);
}
