// The pointer and the keys against sway and a real GTK3 window: the overlay
// reads the pointer back, a triple click selects one paragraph, Ctrl+C
// copies it, and the chords and the reply's paste and typing edit the text.
#include <gtest/gtest.h>

#include "desktop/clipboard.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "desktop/screen.h"
#include "gtk_window.h"
#include "pixel_guard.h"
#include "typing.h"
#include "wayland_test_support.h"

// At 1.5 the output's logical size (853×533) is not its pixels over the
// integer scale that wl_output gives; xdg-output tells it.
TEST(PointerTest, TheOverlayReadsThePointerAtScaleOneTwoAndOneAndAHalf) {
    for (double scale : {1.0, 2.0, 1.5}) {
        ASSERT_TRUE(SwayCommand("output HEADLESS-1 scale " + std::to_string(scale)));
        const int right = static_cast<int>(1280 / scale) - 1, bottom = static_cast<int>(800 / scale) - 1;
        const int points[][2] = {{123, 345}, {0, 0}, {right, bottom}, {7, 390}, {right - 3, 10}};
        for (const auto& point : points) {
            ASSERT_TRUE(PlaceCursor(point[0], point[1]));
            // Forgotten, so that only the overlay can tell.
            PointerAsKnown() = KnownPointer();
            const Coord seen = GetCurrentMouseCoord();
            EXPECT_EQ(seen.x, point[0]) << "scale " << scale;
            EXPECT_EQ(seen.y, point[1]) << "scale " << scale;
        }
        EXPECT_NE(GetPixelColorHex(right, bottom), "#INVALID") << "scale " << scale;
        EXPECT_EQ(GetPixelColorHex(right + 1, 0), "#INVALID") << "scale " << scale;
    }
    SwayCommand("output HEADLESS-1 scale 1");
}

namespace {
class GtkInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window_ = new GtkTextWindow;
        if (!OpenGtkTextWindow(*window_)) {
            delete window_;
            window_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(window_, nullptr) << "the GTK3 window did not show; see its log"; }

    static void tripleClick(int x, int y) {
        // As the responder's gesture: the client takes the pointer's arrival first.
        ASSERT_TRUE(PlaceCursor(x, y));
        WaitMilliseconds(200);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(SimulateMouseClick());
        WaitMilliseconds(100);
    }
    static GtkTextWindow* window_;
};
GtkTextWindow* GtkInputTest::window_ = nullptr;
}  // namespace

// GTK lays the window out in logical pixels: at scale 2 the paragraph stays
// where it was, on a layout of half the size.
TEST_F(GtkInputTest, ATripleClickAndCtrlCCopyOneParagraphAtScaleOneAndTwo) {
    int x = 0, y = 0;
    ASSERT_TRUE(window_->paragraph(1, x, y));
    for (int scale : {1, 2}) {
        ASSERT_TRUE(SwayCommand("output HEADLESS-1 scale " + std::to_string(scale)));
        WaitMilliseconds(300);
        CopyTextToClipboard(u"placeholder");
        tripleClick(x, y);
        ASSERT_TRUE(SimulateHotkey(KeyControl, KeyC));
        WaitMilliseconds(100);
        const Data copied = GetClipboardText();
        ASSERT_TRUE(copied.success) << copied.message;
        EXPECT_EQ(copied.message, "/help") << "scale " << scale;
        // Away from the paragraph, so that the next triple click is one.
        PlaceCursor(x, y + 200);
        WaitMilliseconds(600);
    }
    SwayCommand("output HEADLESS-1 scale 1");
}

TEST_F(GtkInputTest, ChordsPasteAndTypingEditTheText) {
    int x = 0, y = 0;
    ASSERT_TRUE(window_->paragraph(2, x, y));
    tripleClick(x, y);
    ASSERT_TRUE(SimulateHotkey(KeyControl, KeyA));
    ASSERT_TRUE(SimulateKeyPress(KeyDelete, false));
    EXPECT_EQ(window_->waitForText("", 2000), "");
    const std::string mixed = "Hello, World! 你好 é/~";
    SendUnicodeText(mixed);
    EXPECT_EQ(window_->waitForText(mixed, 3000), mixed) << "pasted";
    ASSERT_TRUE(SimulateKeyPress(KeyEnd, false));
    ASSERT_TRUE(SimulateKeyPress(KeyReturn, false));
    EXPECT_EQ(window_->waitForText(mixed + "\n", 2000), mixed + "\n");
    // The typed path, as a client that does not paste gets it; a line
    // break is Shift+Return.
    ASSERT_TRUE(TypeUnicodeText(u"Typed: 你好 é/~ line\nnext", nullptr));
    const std::string typed = mixed + "\nTyped: 你好 é/~ line\nnext";
    EXPECT_EQ(window_->waitForText(typed, 3000), typed);
}
