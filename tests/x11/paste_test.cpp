// Replies are pasted: the text goes on the clipboard, Ctrl+V is pressed, and
// the clipboard gets back what it held before: for other programs once they
// have stopped asking for a while, for the program's own next read at once. A clipboard manager that reads
// every new clipboard is present throughout, so that only the focused
// client's own request counts as the paste. A client that ignores Ctrl+V gets
// the reply typed, with one warning.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "desktop/clipboard.h"
#include "desktop/display_scale.h"
#include "desktop/input.h"
#include "desktop/x11/client_ping.h"
#include "desktop/x11/x_connection.h"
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

// Once the input box has shown the reply, the client is done with the paste:
// the placeholder is back for every program at once, with no quiet spell;
// until then the reply stays for the client's further reads.
TEST(PasteTest, TheReadBackOfTheBoxPutsThePlaceholderBackAtOnce) {
    TestWindow window(chatClient(true));
    ASSERT_TRUE(window.ready());
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
    SendUnicodeText("reply");
    EXPECT_EQ(CommandOutput("timeout 5 xclip -o -selection clipboard"), "reply");
    InputBoxReadBack(true);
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
// after a second the reply is typed (over what the box held), with the
// warning once while it lasts, and the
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
    // A reply tried again while the trouble lasts says nothing more.
    asked = 0;
    EXPECT_TRUE(SendUnicodeTextGuarded(MixedText500(), mayGoOn));
    output.finish();
    EXPECT_EQ(window.settledText(), MixedText500());
    EXPECT_EQ(window.pastes(), 0);
    EXPECT_EQ(output.err, unreadPasteLine);
    EXPECT_EQ(output.out, "");
    ASSERT_FALSE(clipboardWhileTyping.empty());
    for (const std::string& held : clipboardWhileTyping) EXPECT_EQ(held, placeholder);
}

static const std::string stalledClientLine = "[WARNING]聊天窗口长时间无响应 回复未发送\n\n";

static TestWindowOptions stallingClient(int milliseconds) {
    TestWindowOptions client = chatClient(true);
    client.stallOnPasteMilliseconds = milliseconds;
    return client;
}

// A client stalled across Ctrl+V answers no ping, or answers it late: it is
// busy, not deaf to pastes, and its request is waited for, whether it has
// answered a ping before or not. Nothing is typed, nothing is said.
TEST(PasteBusyClientTest, AClientStalledAcrossCtrlVIsWaitedFor) {
    for (bool answeredBefore : {false, true}) {
        SCOPED_TRACE(answeredBefore ? "answered a ping before" : "never pinged");
        TestWindow manager(clipboardManager());
        TestWindow window(stallingClient(1300));
        ASSERT_TRUE(manager.ready() && window.ready());
        if (answeredBefore) {
            Display* display = SharedDisplay();
            ASSERT_NE(display, nullptr);
            ASSERT_TRUE(PingTargets(display, FindPingTargets(display)).answered);
        }
        ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
        const std::string reply = "晴 ☀ 25°C 😀👍🏽";
        CapturedOutput output;
        EXPECT_TRUE(SendUnicodeTextGuarded(reply, [] { return true; }));
        output.finish();
        EXPECT_EQ(window.settledText(), reply);
        EXPECT_EQ(window.pastes(), 1);
        EXPECT_EQ(window.endKeys(), 0);
        EXPECT_EQ(output.err, "");
    }
}

// A client that has answered pings before and then stays silent for 10 s:
// nothing is typed at it, the reply is held back with one warning, and the
// placeholder that goes back is refused to it, so that the Ctrl+V it handles
// on waking (asking with CurrentTime) pastes nothing. Other programs and the
// program's own read still get the placeholder.
TEST(PasteBusyClientTest, AClientSilentForLongHoldsTheReplyBackAndGetsNoPlaceholder) {
    TestWindow manager(clipboardManager());
    TestWindow window(stallingClient(11000));
    ASSERT_TRUE(manager.ready() && window.ready());
    Display* display = SharedDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(PingTargets(display, FindPingTargets(display)).answered);
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
    CapturedOutput output;
    EXPECT_FALSE(SendUnicodeTextGuarded("reply", [] { return true; }));
    output.finish();
    EXPECT_EQ(output.err, stalledClientLine);
    EXPECT_EQ(CommandOutput("timeout 5 xclip -o -selection clipboard"), placeholder);
    EXPECT_TRUE(window.waitFor([&] { return window.refusedPastes() == 1; }, std::chrono::seconds(3)));
    EXPECT_EQ(window.settledText(), "");
    EXPECT_EQ(window.pastes(), 0);
    EXPECT_EQ(window.endKeys(), 0);  // nothing typed
    Data own = GetClipboardText();
    EXPECT_TRUE(own.success);
    EXPECT_EQ(own.message, placeholder);
}

// A client that drops a Ctrl+V coming within 10 ms of a click gets the
// paste all the same: the paste waits until the client has handled the click
// and a moment more, also when the client was busy as it was clicked (it
// then handles the click late, and a Ctrl+V sent on a clock right after it);
// a client that takes no pings gets the paste 50 ms after the click.
TEST(PasteBusyClientTest, ACtrlVRightAfterTheClickIsNotDropped) {
    struct Case {
        int busyAtTheClick;
        bool takesPings;
    };
    for (Case c : {Case{0, true}, Case{150, true}, Case{0, false}}) {
        SCOPED_TRACE("busy at the click for " + std::to_string(c.busyAtTheClick) + " ms, " +
                     (c.takesPings ? "takes pings" : "takes no pings"));
        TestWindowOptions options = chatClient(true);
        options.dropsPasteAfterClickMilliseconds = 10;
        options.stallOnClickMilliseconds = c.busyAtTheClick;
        options.listsPing = c.takesPings;
        TestWindow window(options);
        ASSERT_TRUE(window.ready());
        Display* display = SharedDisplay();
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(FindPingTargets(display).empty(), !c.takesPings);
        if (c.takesPings) {
            ASSERT_TRUE(PingTargets(display, FindPingTargets(display)).answered);
        }
        ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
        dpi = GetDPIScale();  // the click's coordinates
        MoveMouseTo(200, 200);
        CapturedOutput output;
        SimulateMouseClick();
        SendUnicodeText("pasted after the click");
        output.finish();
        EXPECT_EQ(window.settledText(), "pasted after the click");
        EXPECT_EQ(window.pastes(), 1);
        EXPECT_EQ(output.err, "");
    }
}

// The server hands a closed client's resource base to the next client that
// connects: once the chat client has gone, a newcomer is not refused the
// placeholder for it.
TEST(PasteBusyClientTest, TheNextClientAfterTheChatClientHasGoneGetsThePlaceholder) {
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(placeholder)));
    {
        TestWindow chat(chatClient(true));
        ASSERT_TRUE(chat.ready());
        SendUnicodeText("reply");
        EXPECT_EQ(chat.settledText(), "reply");
    }
    TestWindow next(chatClient(true));
    ASSERT_TRUE(next.ready());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the placeholder is back
    SimulateHotkey(KeyControl, KeyV);
    EXPECT_TRUE(next.waitFor([&] { return next.pastes() + next.refusedPastes() == 1; }, std::chrono::seconds(3)));
    EXPECT_EQ(next.settledText(), placeholder);
}
