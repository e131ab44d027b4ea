#pragma once
#include <set>
#include <string>

// What every chat window takes from its command line: --inbox DIR,
// --transcript FILE, --events FILE, and flags without a value.
struct ChatArguments {
    std::wstring inbox;
    std::wstring transcript;
    std::wstring events;
    std::set<std::wstring> flags;  // e.g. L"--hover"
};

ChatArguments readChatArguments();
