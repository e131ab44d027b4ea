/*
 * Checks the text that passphraseList returns, byte for byte, and what the command does before it
 * returns. Each test builds a library, runs commands on it through evaluate or EvaluateCommand,
 * and compares the reply with builtInLines followed by one entryLine per stored entry. Commands
 * work on the library passed in, so a test that runs several sees their combined effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reply/command_library.h"
#include "tests/reply/reply_test_support.h"

// Starts after the count, which is these four commands plus the stored entries. The last line has
// no line break because entryLine begins with one.
static const std::string builtInLines =
    "个指令▣\n\n"
    "◈指令：help 作用：输出Bot说明\n"
    "◈指令：setPassphrase 作用：添加/设置指令\n"
    "◈指令：rmPassphrase 作用：删除指令\n"
    "◈指令：passphraseList 作用：输出指令列表";

static std::string entryLine(const std::string& key, const std::string& value) {
  return "\n◈指令：" + key + " 作用：输出\"" + value + "\"";
}

TEST(ListReply, ExactBytes) {
  struct Case { std::string name; CommandLibrary library; std::string reply; };
  // The six-entry library is expected in unsigned byte order: "a b" precedes "ab" because a space
  // (0x20) is below 'b' (0x62), and "中" comes last because its first byte is 0xE4, which a signed
  // comparison would put first.
  const Case cases[] = {
      {"new library", NewCommandLibrary(),
       "当前存在5" + builtInLines + entryLine("hello bot", "我在")},
      {"emptied library", CommandLibrary{}, "当前存在4" + builtInLines},
      {"unsigned byte order, a prefix first; values unescaped",
       CommandLibrary{{"中", "3"}, {"b", "1"}, {"ab", "4"}, {"a b", "6"}, {"B", "2"}, {"a", "5\"x\"\ny"}},
       "当前存在10" + builtInLines + entryLine("B", "2") + entryLine("a", "5\"x\"\ny") +
           entryLine("a b", "6") + entryLine("ab", "4") + entryLine("b", "1") + entryLine("中", "3")},
      {"a stored keyword counts once more", CommandLibrary{{"help", "mine"}, {"", ""}},
       "当前存在6" + builtInLines + entryLine("", "") + entryLine("help", "mine")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The command gets a copy, so c.library still holds the original content for the check that
    // listing changes nothing.
    CommandLibrary library = c.library;
    const Evaluation result = evaluate("passphraseList", library);
    EXPECT_EQ(result.reply, c.reply);
    EXPECT_EQ(library, c.library);
  }
}

TEST(ListReply, SendsTheNoticeThenPausesOnce) {
  CommandLibrary library = NewCommandLibrary();
  const Evaluation result = evaluate("passphraseList", library);
  EXPECT_EQ(result.sideEffects, (std::vector<std::string>{"line:请稍后...", "pause:1000"}));
}

// The list shows the library as it stands after the notice went out.
TEST(ListReply, ListsTheLibraryAfterTheNotice) {
  CommandLibrary library = NewCommandLibrary();
  // The notice callback erases the only entry in mid-command; a reply built before the notice
  // would still count 5.
  const std::string reply = EvaluateCommand(
      "passphraseList", library, [&](const std::string&) { library.erase("hello bot"); },
      [](int) {});
  EXPECT_EQ(reply, "当前存在4" + builtInLines);
}

TEST(ListReply, FollowsChangesMadeThroughCommands) {
  CommandLibrary library = NewCommandLibrary();
  // Three entries remain: "hello bot" is overwritten rather than added and Zeta is removed again,
  // so the count is 4 + 3 = 7.
  for (const char* command : {"setPassphrase 你好&世界", "setPassphrase Zeta&z", "setPassphrase hello bot&hi",
                              "rmPassphrase Zeta", "setPassphrase alpha&a"}) {
    evaluate(command, library);
  }
  EXPECT_EQ(evaluate("passphraseList", library).reply,
            "当前存在7" + builtInLines + entryLine("alpha", "a") + entryLine("hello bot", "hi") +
                entryLine("你好", "世界"));
}
