/*
 * Feeds text commands to the command evaluator and checks the reply together with what is left in
 * the library. The evaluator changes the library it is handed, so single-command tests build a new
 * one per case, while the sequence test keeps one across its steps to show how earlier commands
 * affect later ones. Tables hold the command, the expected reply and the resulting library. The
 * last test calls EvaluateCommand directly to observe its progress callback and its real delay.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "reply/command_library.h"
#include "tests/reply/reply_test_support.h"

static const std::string setAccepted = "指令添加/设置成功";
static const std::string setRefused = "指令添加/设置失败 输入不合法";
static const std::string removed = "指令删除成功";
// Missing means the command was well formed but no entry has that key; refused, below, means the
// text did not qualify and nothing was looked up.
static const std::string removeMissing = "指令删除失败 指令不存在";
static const std::string removeRefused = "指令删除失败 输入不合法";
static const std::string unknown = "不存在的指令";

// insert_or_assign lets an extra entry replace the seed's value, as the case that stores a new
// value under "hello bot" needs. With insert the old value would stay and the expectation would be
// wrong.
static CommandLibrary seedWith(const CommandLibrary& extra) {
  CommandLibrary library{{"hello bot", "我在"}};
  for (const auto& [key, value] : extra) library.insert_or_assign(key, value);
  return library;
}

// The other tests use NewCommandLibrary() as their starting point and seedWith() for expectations,
// so the two must agree on this entry.
TEST(CommandLibrary, NewLibraryHoldsOnlyTheSeedEntry) {
  EXPECT_EQ(NewCommandLibrary(), (CommandLibrary{{"hello bot", "我在"}}));
}

// One command against a new library: its reply and the library it leaves.
TEST(EvaluateCommand, EachCommandAgainstANewLibrary) {
  const CommandLibrary seed = NewCommandLibrary();
  struct Case { std::string command, reply; CommandLibrary after; };
  // The set keyword is looked for ahead of the remove keyword, so "rmPassphrase setPassphrase x&y"
  // stores "setPassphrase x" = "y". Key and value are cut independently: in "a&setPassphrase k&v"
  // the key after the first space is "k", while the value starts after the first '&' and is
  // "setPassphrase k&v". In "k&v setPassphrase" no '&' follows the space, so the key is empty.
  const Case cases[] = {
      // help and lookups: whole text, byte for byte, case-sensitive
      {"hello bot", "我在", seed},
      {"help", expectedHelpReply(), seed},
      {"help ", unknown, seed},
      {"Help", unknown, seed},
      {"HELP", unknown, seed},
      {"", unknown, seed},
      {"hello bot ", unknown, seed},
      {"passphraseList ", unknown, seed},        // not the list command: no interim notice
      {"PassphraseList", unknown, seed},
      {"setpassphrase k&v", unknown, seed},

      // set: refusals leave the library alone however long the text is
      {"setPassphrase a long key without ampersand", setRefused, seed},
      {"setPassphrase&key&value&without&space", setRefused, seed},
      {"setPassphrase\xe3\x80\x80key&value", setRefused, seed},   // ideographic space
      {"setPassphrase key\xef\xbc\x86value", setRefused, seed},   // full-width ampersand
      {"setPassphrase", setRefused, seed},

      // set: where the keyword stands plays no part
      {"xsetPassphrase k&v", setAccepted, seedWith({{"k", "v"}})},
      {"setPassphrasez k&v", setAccepted, seedWith({{"k", "v"}})},
      {"rmPassphrase setPassphrase x&y", setAccepted, seedWith({{"setPassphrase x", "y"}})},
      {"rmPassphrase hello bot&setPassphrase", setAccepted,
       seedWith({{"hello bot", "setPassphrase"}})},

      // set: key between the first space and the next '&', value after the first '&'
      {"setPassphrase k&v&w", setAccepted, seedWith({{"k", "v&w"}})},
      {"a&setPassphrase k&v", setAccepted, seedWith({{"k", "setPassphrase k&v"}})},
      {"k&v setPassphrase", setAccepted, seedWith({{"", "v setPassphrase"}})},
      {"setPassphrase &xy", setAccepted, seedWith({{"", "xy"}})},
      {"setPassphrase ab&", setAccepted, seedWith({{"ab", ""}})},
      {"setPassphrase key &v  ", setAccepted, seedWith({{"key ", "v  "}})},
      {"setPassphrase a b c&d e", setAccepted, seedWith({{"a b c", "d e"}})},
      {"setPassphrase hello bot&新的", setAccepted, CommandLibrary{{"hello bot", "新的"}}},
      {"setPassphrase a\nb&c\"d\n", setAccepted, seedWith({{"a\nb", "c\"d\n"}})},
      {"setPassphrase help&mine", setAccepted, seedWith({{"help", "mine"}})},
      {"setPassphrase passphraseList&mine", setAccepted, seedWith({{"passphraseList", "mine"}})},

      // remove: the key is everything after the first space
      {"rmPassphrase hello bot", removed, CommandLibrary{}},
      {"xrmPassphrasey hello bot", removed, CommandLibrary{}},
      {"rmPassphrase  hello bot", removeMissing, seed},
      {"rmPassphrase hello bot ", removeMissing, seed},
      {"rmPassphrase help", removeMissing, seed},
      {"rmPassphrase passphraseList", removeMissing, seed},
      {"rmPassphrase", removeRefused, seed},
      {"rmPassphrasehello_bot", removeRefused, seed},
      {"rmPassphrase\xe3\x80\x80\xe4\xb8\xad\xe6\x96\x87", removeRefused, seed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("command=\"" + c.command + "\"");
    // Built anew for each case, since a stored or removed entry would otherwise leak into the next
    // one.
    CommandLibrary library = NewCommandLibrary();
    const Evaluation result = evaluate(c.command, library);
    EXPECT_EQ(result.reply, c.reply);
    EXPECT_EQ(library, c.after);
    // None of these commands produces an interim notice; even "passphraseList " with a trailing
    // space is an ordinary lookup.
    EXPECT_TRUE(result.sideEffects.empty());
  }
}

// Lengths count bytes: a Chinese character is three of them.
TEST(EvaluateCommand, LengthThresholdsAtTheirEdges) {
  struct Case { std::string command; std::size_t bytes; std::string reply; };
  // Set needs at least 17 bytes and remove at least 14, counted over the whole text.
  // "setPassphrase a&" is 13 + 1 + 2 = 16 and is refused; one more byte is enough. The extra x in
  // "xrmPassphrase " lifts it from 13 to 14, so it gets as far as a lookup.
  const Case cases[] = {
      {"setPassphrase a&", 16, setRefused},
      {"setPassphrase &b", 16, setRefused},
      {"setPassphrase  &", 16, setRefused},
      {"setPassphrase a&b", 17, setAccepted},
      {"setPassphrase 中&文", 21, setAccepted},
      {"rmPassphrase ", 13, removeRefused},
      {"rmPassphrase a", 14, removed},
      {"xrmPassphrase ", 14, removeMissing},     // accepted: looks for the empty key
      {"rmPassphrase 中", 16, removed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("command=\"" + c.command + "\"");
    // Confirms the length written in the table, and with it that the Chinese literals are stored
    // as three bytes per character.
    ASSERT_EQ(c.command.size(), c.bytes);
    // Holds both keys the remove cases name, so those succeed; the empty key is absent.
    CommandLibrary library{{"a", "1"}, {"中", "2"}};
    const CommandLibrary before = library;
    EXPECT_EQ(evaluate(c.command, library).reply, c.reply);
    if (c.reply == setRefused || c.reply == removeRefused || c.reply == removeMissing) {
      EXPECT_EQ(library, before);
    } else {
      // Storing "a" or "中" replaces a value and keeps two entries, so the difference shows in the
      // contents and not in the size.
      EXPECT_NE(library, before);
    }
  }
}

// Conversations against one library, each step's reply checked in turn.
TEST(EvaluateCommand, SequencesAgainstOneLibrary) {
  struct Step { std::string command, reply; };
  struct Scenario { std::string name; std::vector<Step> steps; CommandLibrary after; };
  // Built-in commands are matched before stored keys, which is why a stored "help" can be removed
  // but never answers. A text holding the set keyword goes to the set branch: "setPassphrase" is
  // too short there and "rmPassphrase setPassphrase" has no '&', so both are refused and the entry
  // stays.
  const Scenario scenarios[] = {
      {"the empty key answers a lone slash and is removed by a trailing space",
       {{"", unknown},
        {"setPassphrase &xy", setAccepted},
        {"", "xy"},
        {"xrmPassphrase ", removed},
        {"", unknown}},
       NewCommandLibrary()},
      {"replacing keeps one entry per key",
       {{"setPassphrase hello bot&新的", setAccepted},
        {"setPassphrase hello bot&更新", setAccepted},
        {"hello bot", "更新"}},
       CommandLibrary{{"hello bot", "更新"}}},
      {"an empty value gives an empty reply",
       {{"setPassphrase ab&", setAccepted}, {"ab", ""}},
       seedWith({{"ab", ""}})},
      {"nothing is trimmed",
       {{"setPassphrase key &v ", setAccepted},
        {"key", unknown},
        {"key ", "v "},
        {"rmPassphrase key", removeMissing},
        {"rmPassphrase key ", removed}},
       NewCommandLibrary()},
      {"a stored keyword never takes the built-in command's place",
       {{"setPassphrase help&mine", setAccepted},
        {"help", expectedHelpReply()},
        {"rmPassphrase help", removed},
        {"rmPassphrase help", removeMissing},
        {"help", expectedHelpReply()}},
       NewCommandLibrary()},
      {"a key holding the set keyword is stored but never reached nor removed",
       {{"setPassphrase setPassphrase&v", setAccepted},
        {"setPassphrase", setRefused},
        {"rmPassphrase setPassphrase", setRefused}},
       seedWith({{"setPassphrase", "v"}})},
      {"removing the seed empties the library",
       {{"rmPassphrase hello bot", removed},
        {"hello bot", unknown},
        {"rmPassphrase hello bot", removeMissing}},
       CommandLibrary{}},
      {"line breaks in keys and values",
       {{"setPassphrase 多\n行&第一行\n第二行", setAccepted},
        {"多\n行", "第一行\n第二行"},
        {"rmPassphrase 多\n行", removed}},
       NewCommandLibrary()},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Declared outside the step loop so that each step works on what the previous ones left.
    CommandLibrary library = NewCommandLibrary();
    for (const Step& step : scenario.steps) {
      SCOPED_TRACE("command=\"" + step.command + "\"");
      EXPECT_EQ(evaluate(step.command, library).reply, step.reply);
    }
    EXPECT_EQ(library, scenario.after);
  }
}

// No pause function is passed, so this test really takes a second. Only a lower bound is checked,
// because a loaded machine may wait longer.
TEST(EvaluateCommand, ListWaitsForRealWhenNoPauseIsHandedIn) {
  CommandLibrary library = NewCommandLibrary();
  std::vector<std::string> lines;
  // steady_clock is monotonic, so adjusting the system time cannot distort the measurement.
  const auto start = std::chrono::steady_clock::now();
  const std::string reply =
      EvaluateCommand("passphraseList", library, [&](const std::string& line) { lines.push_back(line); });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  // The callback gets the interim notice alone; the list itself comes back as the return value.
  EXPECT_EQ(lines, std::vector<std::string>{"请稍后..."});
  // rfind with position 0 tests for a prefix. The count of 5 takes in more than the library, which
  // holds a single entry here.
  EXPECT_EQ(reply.rfind("当前存在5个指令", 0), 0u);
}
