#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reply/command_library.h"

// A refusal of the window checks that lasts is said again, once, with its cure.
struct LastingRefusal {
    int refusing = 0;
    std::uint64_t sinceMs = 0;
    bool reminded = false;
};

// Which of the window checks has warned since it last passed: a warning is
// printed when trouble begins, not on every pass while it lasts.
struct GuardWarnings {
    // How many checks refuse now, since when the refusal has lasted, and
    // whether the reminder that it lasts has been given.
    LastingRefusal lasting;
    bool probeWindow = false;
    bool inputWindow = false;
    bool focus = false;
    bool messageFocus = false;  // the chat was not in front for the Ctrl+C
};

// The command most recently answered and on how many passes in a row it was
// read and answered. A reply that never reaches the chat leaves the command
// the newest message; after a few answers it is not answered again.
struct RepeatedAnswers {
    std::string message;
    int passes = 0;
    bool warned = false;
};

// What the responder carries from one polling pass to the next.
struct ResponderState {
    CommandLibrary passphraseMap = NewCommandLibrary();
    // The lines of a reply that the focus check stopped, not yet sent: they go
    // out, before anything else, on the next pass the window checks allow.
    std::vector<std::string> heldBackLines;
    // The last chat line sent in full, so that the responder never answers a
    // bubble that shows its own reply.
    std::optional<std::string> lastReplySent;
    // The bubble now read equals that reply and that has been logged once.
    bool ownReplyLogged = false;
    GuardWarnings warned;
    // A copy gesture left the clipboard unchanged and that has been warned.
    bool copyFailureWarned = false;
    RepeatedAnswers repeated;
    // Another instance kept the desktop turn too long and that has been warned.
    bool turnWarned = false;
};
