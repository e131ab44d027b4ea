// Native Wayland Chromium (156) in sway: a triple click copies one paragraph,
// the chords work with the program's own keyboard, a pasted reply arrives
// exactly; how exact typed text is gets measured and printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "desktop/clipboard.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "typing.h"
#include "wayland_test_support.h"

// The script sets the title that SetUpTestSuite waits for 300 ms after it runs, so a match means
// the page has loaded and not just that a window is open. The %25 is an escaped percent sign: the
// textarea is 80% wide. The click points further down rest on these margins and font sizes, so
// they change together.
static const char* const page =
    "data:text/html;charset=utf-8,<html><head><title>loading</title></head>"
    "<body style='margin:0;font:28px sans-serif'><p style='margin:40px'>first paragraph here</p>"
    "<p id='c' style='margin:40px'>/help</p><p style='margin:40px'>third one</p>"
    "<textarea id='t' style='margin:40px;width:80%25;height:200px;font-size:20px'></textarea>"
    "<script>setTimeout(()=>{document.title='tessuvo-chromium';},300);</script></body></html>";

namespace {
// One browser serves both tests, so text left in the textarea stays there for the next user, who
// has to empty it first.
class ChromiumTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string home = std::getenv("TESSUVO_TEST_HOME");
        chromium_ = new ClientProcess(StartAsSessionUser(
            {"chromium", "--no-sandbox", "--test-type", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-gpu",
             "--password-store=basic", "--ozone-platform=wayland", "--user-data-dir=" + home + "/chromium",
             std::string("--app=") + page},
            TestOut() + "/chromium.log"));
        int x = 0, y = 0;
        // The outcome is kept here; SetUp turns it into a failure of each test.
        shown_ = WaitForWindow("tessuvo-chromium", 30000, x, y);
        WaitMilliseconds(500);
    }
    static void TearDownTestSuite() { delete chromium_; }
    void SetUp() override { ASSERT_TRUE(shown_) << "Chromium did not show; see its log"; }

    // ASSERT_TRUE needs a function returning void and leaves only this one: after a failed click
    // the calling test still goes on.
    static void clicks(int x, int y, int count) {
        ASSERT_TRUE(PlaceCursor(x, y));
        WaitMilliseconds(200);
        // No wait between the clicks: they have to fall within the client's multi-click time to
        // count as one gesture. A count of 3 selects a paragraph, 1 just sets the caret.
        for (int i = 0; i < count; ++i) ASSERT_TRUE(SimulateMouseClick());
        WaitMilliseconds(150);
    }
    // The textarea's text, by Ctrl+A and Ctrl+C.
    static std::string textareaText() {
        // Replaces what an earlier paste or copy left. If Ctrl+C then copies nothing, the result
        // is this word and not an old text that happens to match.
        CopyTextToClipboard(u"placeholder");
        SimulateHotkey(KeyControl, KeyA);
        SimulateHotkey(KeyControl, KeyC);
        WaitMilliseconds(150);
        const Data read = GetClipboardText();
        // The parentheses keep a failed read from passing for the expected text and put its reason
        // into the test's output.
        return read.success ? read.message : "(" + read.message + ")";
    }
    static ClientProcess* chromium_;
    static bool shown_;
};
ClientProcess* ChromiumTest::chromium_ = nullptr;
bool ChromiumTest::shown_ = false;

// Where the page's parts lie: the window fills the output, 28px text.
constexpr int paragraphX = 70, helpY = 145, textareaX = 200, textareaY = 330;
}  // namespace

TEST_F(ChromiumTest, ATripleClickAndCtrlCCopyOneParagraph) {
    CopyTextToClipboard(u"placeholder");
    clicks(paragraphX, helpY, 3);
    ASSERT_TRUE(SimulateHotkey(KeyControl, KeyC));
    WaitMilliseconds(150);
    const Data copied = GetClipboardText();
    ASSERT_TRUE(copied.success) << copied.message;
    EXPECT_EQ(copied.message, "/help");
}

TEST_F(ChromiumTest, APastedReplyArrivesExactlyAndTypedTextToo) {
    const std::string mixed = "Hello, World! 你好 é/~ <>&\"' 😀 line";
    clicks(textareaX, textareaY, 1);
    SimulateHotkey(KeyControl, KeyA);
    SimulateKeyPress(KeyDelete, false);
    SendUnicodeText(mixed);
    EXPECT_EQ(textareaText(), mixed);
    // Typed, characters of the Basic Multilingual Plane arrive exactly;
    // those beyond it (emoji) are measured: Chromium 156 drops them.
    for (const std::string& text : {std::string("Hello, World! 你好 é/~ <>&\"' line"), mixed}) {
        clicks(textareaX, textareaY, 1);
        SimulateHotkey(KeyControl, KeyA);
        SimulateKeyPress(KeyDelete, false);
        ASSERT_TRUE(TypeUnicodeText(UTF8ToWide(text), nullptr));
        WaitMilliseconds(300);
        const std::string typed = textareaText();
        std::cout << "[ FIGURE   ] typed into Chromium: sent \"" << text << "\", arrived \"" << typed << "\" ("
                  << (typed == text ? "exact" : "not exact") << ")\n" << std::flush;
        // With the emoji the outcome is only printed, so a browser that drops it does not fail the
        // test.
        if (text != mixed) {
            EXPECT_EQ(typed, text);
        }
    }
}
