// Typing into Chromium, the chat client stand-in, which reads the keymap on a
// second connection: the 500-character mixed text, 20 runs typed with keys and
// 5 pasted, every one exact.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "chromium_page.h"
#include "desktop/clipboard.h"
#include "desktop/input.h"
#include "desktop/x11/unicode_typing.h"
#include "mixed_text.h"
#include "x11_test_support.h"

// Where two texts part, in characters, with a little of both around it.
static std::string DescribeDifference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    while (at > 0 && (static_cast<unsigned char>(expected[at]) & 0xC0) == 0x80) --at;
    return "expected " + std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
           "; from byte " + std::to_string(at) + " expected \"" + expected.substr(at, 24) + "\", got \"" +
           actual.substr(at, 24) + "\"";
}

static const char* profileDir() {
    const char* dir = std::getenv("TESSUVO_TEST_OUT");
    return dir != nullptr ? dir : "/tmp";
}

// The textarea's content, through the clipboard (Ctrl+A, Ctrl+C, xclip).
static std::string textareaContent() {
    // Chromium takes the clipboard a moment after the key: until then the
    // clipboard holds a text of ours that no run types.
    const std::string unchanged = "<unchanged>";
    CopyTextToClipboard(UTF8ToWide(unchanged));
    SimulateHotkey(KeyControl, 'A');
    SimulateHotkey(KeyControl, KeyC);
    std::string content = unchanged;
    for (int attempt = 0; attempt < 20 && content == unchanged; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        content = CommandOutput("timeout 5 xclip -o -selection clipboard 2>/dev/null");
    }
    return content;
}

// Chromium settles for a second or two after it shows the page; typing starts
// once a probe character arrives.
static bool waitUntilTextareaTakesKeys() {
    for (int attempt = 0; attempt < 30; ++attempt) {
        TypeUnicodeText(UTF8ToWide("\xE5\xB0\x8F"), nullptr);  // one Chinese character, through a borrowed key
        bool arrived = textareaContent() == "\xE5\xB0\x8F";
        SimulateKeyPress(0x2E, true);
        if (arrived) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return false;
}

TEST(ChromiumTypingTest, MixedTextArrivesExactlyInEveryRun) {
    ChromiumPage page = StartChromiumPage(std::string(profileDir()) + "/chromium-typing-profile", 800, 600);
    ASSERT_TRUE(page.ready) << "Chromium did not show the page; see its log";
    ASSERT_TRUE(waitUntilTextareaTakesKeys());
    const std::string text = MixedText500();
    int exact = 0;
    double typingSeconds = 0;
    for (int run = 0; run < 20; ++run) {
        auto start = std::chrono::steady_clock::now();
        TypeUnicodeText(UTF8ToWide(text), nullptr);
        typingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string arrived = textareaContent();
        EXPECT_TRUE(arrived == text) << "run " << run << ": " << DescribeDifference(text, arrived);
        if (arrived == text) ++exact;
        SimulateKeyPress(0x2E, true);  // Delete the selection for the next run
    }
    std::cout << "exact runs: " << exact << "/20, typing " << 20 * 500 / typingSeconds << " chars/s\n";

    // Pasted, as replies go in: Chromium asks for the text many times per
    // paste and must have it until it is done, run after run.
    for (int run = 0; run < 5; ++run) {
        SendUnicodeText(text);
        std::string arrived = textareaContent();
        EXPECT_TRUE(arrived == text) << "paste " << run << ": " << DescribeDifference(text, arrived);
        SimulateKeyPress(0x2E, true);
    }

    // Caps Lock on: small letters stay small, capitals capitals.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    KeyCode capsLock = XKeysymToKeycode(display, XK_Caps_Lock);
    auto toggleCapsLock = [&] {
        XTestFakeKeyEvent(display, capsLock, True, CurrentTime);
        XTestFakeKeyEvent(display, capsLock, False, CurrentTime);
        XSync(display, False);
    };
    toggleCapsLock();
    const std::string capsText = "Hello, World! éÉ ñÑ Ünï ø 你好";
    TypeUnicodeText(UTF8ToWide(capsText), nullptr);
    std::string arrived = textareaContent();
    toggleCapsLock();
    XCloseDisplay(display);
    EXPECT_TRUE(arrived == capsText) << DescribeDifference(capsText, arrived);
    StopChromiumPage(page);
}
