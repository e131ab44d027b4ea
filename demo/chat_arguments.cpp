/*
 * Reads the process's own command line into options, which take the argument after them, and
 * flags.
 */
#include "chat_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

ChatArguments readChatArguments() {
    ChatArguments read;
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        const std::wstring name = arguments[i];
        // An option given last has no value and lands in flags under its own name, leaving its
        // field at the default.
        const bool hasValue = i + 1 < count;
        if (name == L"--inbox" && hasValue) read.inbox = arguments[++i];
        else if (name == L"--transcript" && hasValue) read.transcript = arguments[++i];
        else if (name == L"--events" && hasValue) read.events = arguments[++i];
        else if (name == L"--left" && hasValue) read.left = _wtoi(arguments[++i]);
        else if (name == L"--title" && hasValue) read.title = arguments[++i];
        else read.flags.insert(name);
    }
    // The array is one block owned by this function; the strings were copied out before it goes.
    if (arguments != nullptr) LocalFree(arguments);
    return read;
}
