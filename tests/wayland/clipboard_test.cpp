// The clipboard through data control against sway, with wl-clipboard as the
// other program: its text read exactly from 10 characters to a few MB, ours
// read by it, a holder of no text, the change count, and the
// placeholder served to clipboard managers at once and to nobody later.
#include <gtest/gtest.h>

#include <fstream>

#include "clipboard_service.h"
#include "desktop/clipboard.h"
#include "desktop/console.h"
#include "wayland_test_support.h"

static std::string textOfSize(std::size_t size) {
    static const std::string pattern = "Hello, 世界! é/~ ";
    std::string text;
    while (text.size() < size) text += pattern;
    // Whole characters only, and no line break at the end.
    while ((static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) ++size;
    text.resize(size);
    return text;
}

static std::string fileWith(const std::string& bytes) {
    const std::string path = TestOut() + "/clipboard-input";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// wl-copy stays in the background serving its text until another takes the
// clipboard; the tests end by giving the clipboard up, which ends it.
static void foreignCopy(const std::string& bytes, const std::string& type = "") {
    const std::string typeOption = type.empty() ? "" : " --type '" + type + "'";
    ASSERT_EQ(std::system(("wl-copy" + typeOption + " < '" + fileWith(bytes) + "'").c_str()), 0);
}

static std::string foreignPaste() { return CommandOutput("timeout 10 wl-paste --no-newline 2>/dev/null"); }

namespace {
class ClipboardTest : public ::testing::TestWithParam<std::size_t> {
protected:
    void TearDown() override { PutClipboardText(nullptr); }
};
}  // namespace

TEST_P(ClipboardTest, AnotherProgramsTextIsReadExactly) {
    const std::string text = textOfSize(GetParam());
    const std::uint64_t before = GetClipboardSequence();
    foreignCopy(text);
    EXPECT_NE(GetClipboardSequence(), before);
    const Data read = GetClipboardText();
    ASSERT_TRUE(read.success) << read.message;
    EXPECT_EQ(read.message.size(), text.size());
    EXPECT_TRUE(read.message == text);
}

TEST_P(ClipboardTest, OurTextIsReadExactlyByAnotherProgram) {
    const std::string text = textOfSize(GetParam());
    const std::uint64_t before = GetClipboardSequence();
    ASSERT_TRUE(PutClipboardText(std::make_shared<const std::string>(text)));
    EXPECT_NE(GetClipboardSequence(), before);
    const std::string pasted = foreignPaste();
    EXPECT_EQ(pasted.size(), text.size());
    EXPECT_TRUE(pasted == text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClipboardTest, ::testing::Values(10, 4000, 1u << 20, 4u << 20));

TEST(ClipboardRulesTest, ThePlaceholderGoesOnlyToReadsThatComeAtOnce) {
    ASSERT_TRUE(CopyTextToClipboard(u"顶替"));
    EXPECT_EQ(foreignPaste(), "顶替");
    WaitMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(placeholderServed).count() + 100);
    EXPECT_EQ(foreignPaste(), "");
    // Our own reads get it all the same.
    const Data read = GetClipboardText();
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message, "顶替");
    PutClipboardText(nullptr);
}

TEST(ClipboardRulesTest, HoldersOfOtherTypesAndOfNone) {
    // (wl-copy offers the text types beside STRING, so a STRING-only holder
    // cannot be staged with it.)
    foreignCopy("\x89PNG\r\n", "image/png");
    Data read = GetClipboardText();
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "剪贴板内容非文本格式");
    PutClipboardText(nullptr);
    read = GetClipboardText();
    EXPECT_FALSE(read.success);
    EXPECT_EQ(read.message, "剪贴板内容非文本格式");
}

TEST(ClipboardRulesTest, ACopiedParagraphLosesItsLineBreaks) {
    foreignCopy("/help\n\n");
    const Data read = GetClipboardText();
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message, "/help");
    PutClipboardText(nullptr);
}
