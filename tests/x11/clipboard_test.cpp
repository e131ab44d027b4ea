// Clipboard round trips with xclip as the other program, ownership taken back,
// a read while owning, owners that never answer or offer no text, and the
// change count that other programs and our own writes move.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "desktop/clipboard.h"
#include "desktop/input.h"
#include "mixed_text.h"
#include "x11_test_support.h"

using namespace std::chrono_literals;

namespace {
// xclip owning CLIPBOARD in the foreground with the given bytes and target,
// until another program takes it or the test ends it.
class XclipOwner {
public:
    XclipOwner(const std::string& bytes, const std::string& target = "UTF8_STRING") {
        path_ = std::string(std::getenv("TESSUVO_TEST_OUT") ? std::getenv("TESSUVO_TEST_OUT") : "/tmp") +
                "/xclip-input-" + std::to_string(getpid());
        std::ofstream(path_, std::ios::binary) << bytes;
        Display* display = XOpenDisplay(nullptr);
        Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        Window before = XGetSelectionOwner(display, clipboard);
        pid_ = fork();
        if (pid_ == 0) {
            // xclip ends when it loses the selection; -quiet keeps it in the
            // foreground, and makes it talk.
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("xclip", "xclip", "-quiet", "-i", "-selection", "clipboard", "-t", target.c_str(), path_.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && XGetSelectionOwner(display, clipboard) == before; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        owning_ = XGetSelectionOwner(display, clipboard) != before;
        XCloseDisplay(display);
    }
    ~XclipOwner() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unlink(path_.c_str());
    }
    bool owning() const { return owning_; }
    // Whether xclip ended on its own (it does when it loses the selection).
    bool ended() {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ <= 0;
    }

private:
    pid_t pid_ = -1;
    std::string path_;
    bool owning_ = false;
};

struct ClipboardText {
    const char* name;
    std::string text;
};

std::string largeText(std::size_t bytes) {
    std::string unit = MixedText500() + "\n";
    std::string text;
    while (text.size() + unit.size() <= bytes) text += unit;
    text += std::string(bytes - text.size(), 'x');
    return text;
}

const ClipboardText roundTripTexts[] = {
    {"chinese", "你好，世界。顶替"},
    {"emoji", "😀🎉👍🏽 and text"},
    {"empty", ""},
    {"oneMegabyte", largeText(1 << 20)},
    {"twentyFourMegabytes", largeText(24u << 20)},
};

class ClipboardRoundTrip : public ::testing::TestWithParam<ClipboardText> {};
}  // namespace

TEST_P(ClipboardRoundTrip, WrittenTextIsWhatXclipReads) {
    const std::string& text = GetParam().text;
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(text)));
    EXPECT_TRUE(CommandOutput("timeout 20 xclip -o -selection clipboard") == text);
}

TEST_P(ClipboardRoundTrip, TextXclipOwnsIsWhatTheReadGives) {
    const std::string& text = GetParam().text;
    XclipOwner owner(text);
    ASSERT_TRUE(owner.owning());
    Data read = GetClipboardText();
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message.size(), text.size());
    EXPECT_TRUE(read.message == text);
}

INSTANTIATE_TEST_SUITE_P(Texts, ClipboardRoundTrip, ::testing::ValuesIn(roundTripTexts),
                         [](const ::testing::TestParamInfo<ClipboardText>& info) {
                             return std::string(info.param.name);
                         });

TEST(ClipboardReadTest, TrailingLineBreaksOfASelectionAreRemoved) {
    XclipOwner owner("/help\n\n");
    ASSERT_TRUE(owner.owning());
    Data read = GetClipboardText();
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message, "/help");
    XclipOwner inner("a\nb\r\n");
    ASSERT_TRUE(inner.owning());
    EXPECT_EQ(GetClipboardText().message, "a\nb");
}

TEST(ClipboardReadTest, Latin1StringIsConvertedToUtf8) {
    XclipOwner owner("Gr\xFC\xDF" "e \xC0", "STRING");
    ASSERT_TRUE(owner.owning());
    Data read = GetClipboardText();
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message, "Grüße À");
}

TEST(ClipboardReadTest, AnOwnerWithoutTextIsNotText) {
    XclipOwner owner("\x89PNG", "image/png");
    ASSERT_TRUE(owner.owning());
    Data read = GetClipboardText();
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "剪贴板内容非文本格式");
}

TEST(ClipboardWriteTest, ServesStringTextAndTargets) {
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide("Grüße 中")));
    EXPECT_EQ(CommandOutput("xclip -o -selection clipboard -t STRING"), "Gr\xFC\xDF" "e ?");
    EXPECT_EQ(CommandOutput("xclip -o -selection clipboard -t TEXT"), "Grüße 中");
    std::string targets = CommandOutput("xclip -o -selection clipboard -t TARGETS");
    for (const char* target : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"}) {
        EXPECT_NE(targets.find(target), std::string::npos) << target;
    }
}

TEST(ClipboardOwnershipTest, AReadWhileOwningGivesTheOwnText) {
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide("顶替")));
    Data read = GetClipboardText();
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message, "顶替");
}

TEST(ClipboardOwnershipTest, AnotherProgramTakesItAndGivesItBack) {
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide("ours")));
    {
        XclipOwner owner("theirs");
        ASSERT_TRUE(owner.owning());
        EXPECT_EQ(GetClipboardText().message, "theirs");
        ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide("ours again")));
        EXPECT_EQ(GetClipboardText().message, "ours again");
        // xclip ends once it has lost the selection.
        bool ended = false;
        for (int i = 0; i < 100 && !(ended = owner.ended()); ++i) std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(ended);
    }
    EXPECT_EQ(CommandOutput("xclip -o -selection clipboard"), "ours again");
}

TEST(ClipboardReadTest, AnOwnerThatNeverAnswersEndsWithinTheLimit) {
    Display* silent = XOpenDisplay(nullptr);
    ASSERT_NE(silent, nullptr);
    Window window = XCreateSimpleWindow(silent, DefaultRootWindow(silent), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(silent, "CLIPBOARD", False);
    XSetSelectionOwner(silent, clipboard, window, CurrentTime);
    XSync(silent, False);
    auto start = std::chrono::steady_clock::now();
    Data read = GetClipboardText();
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "无法打开剪贴板");
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 3s);
    // Without an owner the clipboard holds no text.
    XCloseDisplay(silent);
    Data empty = GetClipboardText();
    EXPECT_FALSE(empty.success);
    EXPECT_EQ(empty.message, "剪贴板内容非文本格式");
}

TEST(ClipboardSequenceTest, ChangesWhenTheClipboardChangesHandsAndOnlyThen) {
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide("ours")));
    std::uint64_t start = GetClipboardSequence();
    ASSERT_NE(start, 0u);
    // Reads, another selection and time change nothing.
    EXPECT_TRUE(GetClipboardText().success);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, XA_PRIMARY, window, CurrentTime);
    XSync(other, False);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(GetClipboardSequence(), start);

    std::uint64_t taken = 0;
    {
        XclipOwner owner("theirs");
        ASSERT_TRUE(owner.owning());
        taken = GetClipboardSequence();
        EXPECT_NE(taken, start);
        EXPECT_EQ(GetClipboardSequence(), taken);
    }
    // Our own writes, even of the text we serve already.
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide("顶替")));
    std::uint64_t written = GetClipboardSequence();
    EXPECT_NE(written, taken);
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide("顶替")));
    std::uint64_t again = GetClipboardSequence();
    EXPECT_NE(again, written);

    // An owner that goes away leaves the clipboard empty: that is a change too.
    Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    XSetSelectionOwner(other, clipboard, window, CurrentTime);
    XSync(other, False);
    std::uint64_t theirs = GetClipboardSequence();
    EXPECT_NE(theirs, again);
    XCloseDisplay(other);
    // The server sees the connection close in its own time.
    bool changed = false;
    for (int i = 0; i < 100 && !(changed = GetClipboardSequence() != theirs); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(changed);
}

// The owner thread may find another program's take-over (its SelectionClear)
// still queued when the next write wakes it: that loss is older than the new
// ownership and must not end it.
TEST(ClipboardOwnershipTest, AWriteRightAfterAnotherProgramTookItHolds) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    int lost = 0;
    for (int round = 0; round < 200; ++round) {
        XSetSelectionOwner(other, clipboard, window, CurrentTime);
        XSync(other, False);
        std::string text = "ours " + std::to_string(round);
        bool written = CopyTextToClipboard(UTF8ToWide(text));
        Data read = GetClipboardText();
        lost += !written || read.message != text;
    }
    EXPECT_EQ(lost, 0);
    XCloseDisplay(other);
}
