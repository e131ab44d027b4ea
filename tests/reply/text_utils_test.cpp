/*
 * Pins down three string helpers on command texts such as "setPassphrase key&value": a substring
 * search, a cut between two characters and a cut after one. Each test walks a table of inputs, and
 * SCOPED_TRACE names the row that failed. The helpers work on bytes, and both cuts answer a
 * missing separator with an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "reply/command_library.h"

TEST(TextUtils, ContainsMatchesBytesAnywhere) {
  struct Case { std::string str, substring; bool expected; };
  // The row with a NUL needs explicit lengths: made from the plain literal, the substring would
  // end at its first byte, become empty and match anything.
  const Case cases[] = {
      {"setPassphrase k&v", "setPassphrase", true},
      {"xsetPassphrasey", "setPassphrase", true},
      {"k&v setPassphrase", "setPassphrase", true},
      {"SetPassphrase", "setPassphrase", false},
      {"setPassphras", "setPassphrase", false},
      {"", "", true},
      {"abc", "", true},
      {"", "a", false},
      {"中文", "文", true},
      {"中文", "\xe6", true},                  // a lone byte of a character still counts
      {std::string("a\0b", 3), std::string("\0b", 2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("str=\"" + c.str + "\" substring=\"" + c.substring + "\"");
    EXPECT_EQ(contains(c.str, c.substring), c.expected);
  }
}

TEST(TextUtils, ExtractBetweenCharsTakesFirstStartAndNextEnd) {
  struct Case { std::string str; char startChar, endChar; std::string expected; };
  // An empty result stands for a missing start, a missing end or nothing between them, so a caller
  // cannot tell these apart. With equal characters the search for the end begins behind the start:
  // in "|ab|cd|" bytes 0 and 3 enclose "ab".
  const Case cases[] = {
      {"setPassphrase key&value", ' ', '&', "key"},
      {"setPassphrase a b c&v", ' ', '&', "a b c"},       // the key keeps later spaces
      {"setPassphrase k&v&w", ' ', '&', "k"},             // the first '&' after the space ends it
      {"a&setPassphrase k&v", ' ', '&', "k"},             // an '&' before the space is ignored
      {"k&v setPassphrase", ' ', '&', ""},                // no '&' after the space
      {"setPassphrase &v", ' ', '&', ""},                 // end directly after start
      {"setPassphrase", ' ', '&', ""},                    // no start
      {"", ' ', '&', ""},
      {" ", ' ', '&', ""},
      {"x 中文&", ' ', '&', "中文"},
      {"|ab|cd|", '|', '|', "ab"},                        // equal bytes: first to second
      {"||", '|', '|', ""},
      {"|", '|', '|', ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("str=\"" + c.str + "\"");
    EXPECT_EQ(extractBetweenChars(c.str, c.startChar, c.endChar), c.expected);
  }
}

TEST(TextUtils, ExtractAfterCharTakesEverythingAfterTheFirstOccurrence) {
  struct Case { std::string str; char ch; std::string expected; };
  // Only the first occurrence splits, and nothing is trimmed: of the two spaces after rmPassphrase
  // one is consumed, while the other and the trailing one stay in the result.
  const Case cases[] = {
      {"setPassphrase k&v&w", '&', "v&w"},
      {"rmPassphrase  two spaces ", ' ', " two spaces "},
      {"k&v setPassphrase", '&', "v setPassphrase"},
      {"ends with&", '&', ""},
      {"no separator", '&', ""},
      {"", '&', ""},
      {"&", '&', ""},
      {"&中\n文", '&', "中\n文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("str=\"" + c.str + "\"");
    EXPECT_EQ(extractAfterChar(c.str, c.ch), c.expected);
  }
}
