#pragma once
// An independent model of the command library and its replies, written from
// the rules rather than from the engine, so that the soak can tell whether the
// responder's library and replies drifted from what they must be.
#include <map>
#include <string>
#include <vector>

struct ReplyModel {
    std::map<std::string, std::string> library{{"hello bot", "我在"}};
};

// Applies one command text to the model and gives the chat lines the
// responder must send for it, in order (the interim notice, then the reply).
std::vector<std::string> AnswerCommand(ReplyModel& model, const std::string& commandText);
