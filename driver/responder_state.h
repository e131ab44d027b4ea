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

// A reply that Enter sent and that the chat has not yet been seen to show.
struct UnconfirmedReply {
    std::string command;  // the message it answers, as read
    std::string reply;    // its last line: what the box holds if Enter did not send it
    std::uint64_t enterAtMs = 0;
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
    // The command whose reply is being held back: read once, evaluated once.
    std::string heldBackCommand;
    // Until the chat shows it; then the command read again is a new message.
    std::optional<UnconfirmedReply> unconfirmed;
    // A command read while the input box could not be used, evaluated once it
    // can; a newer message read meanwhile takes its place.
    std::optional<std::string> keptCommand;
    // Enter left the last reply in the box: the next one empties it first.
    bool boxHoldsUnsentReply = false;
    bool enterWarned = false;       // Enter did not send, and that has been warned
    bool incompleteWarned = false;  // the box never showed a reply, and that has been warned
    // When the last click at the probe point was sent (none yet: nullopt).
    std::optional<std::uint64_t> lastProbeClickMs;
    // When the last click at the input point was sent, if no click elsewhere came since.
    std::optional<std::uint64_t> lastInputClickMs;
    // The longest this chat client has taken to copy a message after Ctrl+C:
    // a client that copies slowly copies its input box as slowly.
    std::uint32_t slowestCopyMs = 0;
    // Another instance kept the desktop turn too long and that has been warned.
    bool turnWarned = false;
};
