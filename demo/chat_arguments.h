#pragma once
#include <set>
#include <string>

// What every chat window takes from its command line: --inbox DIR,
// --transcript FILE, --events FILE, --left PIXELS and --title TEXT (the demo chat
// window: where one of several on a screen goes and how it is told apart),
// and flags without a value.
struct ChatArguments {
    std::wstring inbox;
    std::wstring transcript;
    std::wstring events;
    int left = 0;
    std::wstring title;  // empty: the window's own
    std::set<std::wstring> flags;  // e.g. L"--hover"
};

ChatArguments readChatArguments();
