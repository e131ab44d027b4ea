/*
 * Computes the chat lines expected for one command text, using a plain sorted map as the library.
 * AnswerCommand picks the branch, and the set and remove helpers change that map in place. Each
 * answer therefore depends on the commands applied before it, in order.
 */
#include "reply_model.h"

#ifndef TESSUVO_DOCS_URL
#error "TESSUVO_DOCS_URL must be set by the build"
#endif

static bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

static std::string listReply(const ReplyModel& model) {
    // The 4 counts the built-in commands spelled out below, which are not in the map.
    std::string reply = "当前存在" + std::to_string(model.library.size() + 4) +
                        "个指令▣\n\n◈指令：help 作用：输出Bot说明\n◈指令：setPassphrase 作用：添加/设置指令\n"
                        "◈指令：rmPassphrase 作用：删除指令\n◈指令：passphraseList 作用：输出指令列表";
    for (const auto& [key, value] : model.library) reply += "\n◈指令：" + key + " 作用：输出\"" + value + "\"";
    return reply;
}

static std::string setCommand(ReplyModel& model, const std::string& text) {
    const std::size_t space = text.find(' ');
    const std::size_t ampersand = text.find('&');
    // Sizes are bytes of the whole text: "setPassphrase a&" has 16 and is refused.
    if (space == std::string::npos || ampersand == std::string::npos || text.size() <= 16) {
        return "指令添加/设置失败 输入不合法";
    }
    // The key runs from after the first space to the first '&' behind it; the
    // value starts after the first '&' of the whole text.
    const std::size_t keyEnd = text.find('&', space + 1);
    // With its only '&' before the space, "setPassphrase&y long" stores "y long" under the empty
    // key.
    const std::string key = keyEnd == std::string::npos ? "" : text.substr(space + 1, keyEnd - space - 1);
    model.library[key] = text.substr(ampersand + 1);
    return "指令添加/设置成功";
}

static std::string removeCommand(ReplyModel& model, const std::string& text) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos || text.size() <= 13) return "指令删除失败 输入不合法";
    return model.library.erase(text.substr(space + 1)) != 0 ? "指令删除成功" : "指令删除失败 指令不存在";
}

std::vector<std::string> AnswerCommand(ReplyModel& model, const std::string& commandText) {
    if (commandText == "help") {
        return {"我是由Quorvane开发的QQ机器人，请使用 /passphraseList 指令获取所有指令列表。详细内容请参阅" +
                std::string(TESSUVO_DOCS_URL) + "。"};
    }
    // Matches anywhere in the text, so a text containing both names is treated as a set.
    if (has(commandText, "setPassphrase")) return {setCommand(model, commandText)};
    if (has(commandText, "rmPassphrase")) return {removeCommand(model, commandText)};
    if (commandText == "passphraseList") return {"请稍后...", listReply(model)};
    // Using find keeps a missed lookup from inserting an entry.
    auto found = model.library.find(commandText);
    return {found != model.library.end() ? found->second : "不存在的指令"};
}
