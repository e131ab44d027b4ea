/*
 * Builds the two replies that are put together at run time. The help text wraps the address the
 * build supplies, while the list is measured first and then appended piece by piece into one
 * string.
 */
#include "reply/reply_composition.h"

#include <string_view>

#ifndef TESSUVO_DOCS_URL
#error "TESSUVO_DOCS_URL must be set by the build"
#endif

static constexpr std::string_view listHead = "当前存在";
static constexpr std::string_view builtInLines =
    "个指令▣\n\n"
    "◈指令：help 作用：输出Bot说明\n"
    "◈指令：setPassphrase 作用：添加/设置指令\n"
    "◈指令：rmPassphrase 作用：删除指令\n"
    "◈指令：passphraseList 作用：输出指令列表";
static constexpr std::string_view entryStart = "\n◈指令：";
static constexpr std::string_view entryMiddle = " 作用：输出\"";
static constexpr std::string_view entryEnd = "\"";
// Must equal the number of command lines in builtInLines, since nothing counts them: a library of
// 3 entries is announced as 7.
static constexpr std::size_t builtInCommandCount = 4;

std::string composeHelpReply() {
  return std::string("我是由Quorvane开发的QQ机器人，请使用 /passphraseList 指令获取所有指令列表。详细内容请参阅") +
         TESSUVO_DOCS_URL + "。";
}

std::string composeListReply(const CommandLibrary& passphraseMap) {
  const std::string count = std::to_string(passphraseMap.size() + builtInCommandCount);

  // One allocation for the whole reply: a large library is listed in one go.
  std::size_t length = listHead.size() + count.size() + builtInLines.size();
  // The same three pieces the second loop appends; a wrong sum here would affect only the
  // allocation, not the text.
  const std::size_t perEntry = entryStart.size() + entryMiddle.size() + entryEnd.size();
  for (const auto& [key, value] : passphraseMap) length += perEntry + key.size() + value.size();

  std::string reply;
  reply.reserve(length);
  reply.append(listHead).append(count).append(builtInLines);
  for (const auto& [key, value] : passphraseMap) {
    reply.append(entryStart).append(key).append(entryMiddle).append(value).append(entryEnd);
  }
  return reply;
}
