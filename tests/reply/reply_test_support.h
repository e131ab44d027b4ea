#pragma once
// Runs one evaluation and records, in order, every interim chat line and
// pause the interpreter asked for, so tests can see what went out.

#include <string>
#include <vector>

#include "reply/command_library.h"

struct Evaluation {
  std::string reply;
  std::vector<std::string> sideEffects;   // "line:<text>" or "pause:<ms>", in call order
};

inline Evaluation evaluate(const std::string& command, CommandLibrary& library) {
  Evaluation result;
  result.reply = EvaluateCommand(
      command, library,
      [&](const std::string& line) { result.sideEffects.push_back("line:" + line); },
      [&](int milliseconds) { result.sideEffects.push_back("pause:" + std::to_string(milliseconds)); });
  return result;
}

inline std::string expectedHelpReply() {
  return std::string("我是由Quorvane开发的QQ机器人，请使用 /passphraseList 指令获取所有指令列表。详细内容请参阅") +
         TESSUVO_DOCS_URL + "。";
}
