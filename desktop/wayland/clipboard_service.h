#pragma once
// The clipboard service: one background thread with its own connection, the
// program's only other thread, that watches the selection through data
// control, serves the program's text to whoever reads it and takes reads of
// other programs' text.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ClipboardText = std::shared_ptr<const std::string>;
using ClipboardClock = std::chrono::steady_clock;

// The text that CopyTextToClipboard put (the placeholder) is sent only to
// reads that come within this of its being set, which is when clipboard
// managers take a new selection; later reads get nothing. A data-control
// source cannot tell who reads it, and a chat client's late Ctrl+V must never
// paste the placeholder.
constexpr auto placeholderServed = std::chrono::milliseconds(500);

// Puts text on the clipboard; nullptr gives the clipboard up. True when the
// compositor has made it the selection. keep marks the placeholder.
bool PutClipboardText(const ClipboardText& text, bool placeholder = false);
// What the program owns on the clipboard now (a deferred text counts);
// nullptr when it owns nothing.
ClipboardText OwnedClipboardText();
// Whether the text put last is still the selection (another program's copy
// ends it); the text then.
bool ReadOwnClipboardText(std::string& text);
// Puts text on the clipboard once quiet has passed with no read of the
// current one (at most a few seconds); a write, a read of the program's own
// text or another program's copy settles it at once.
void PutClipboardTextWhenQuiet(const ClipboardText& text, ClipboardClock::duration quiet);
void WaitForDeferredClipboardText();
// How many reads of the text put last have begun.
std::size_t ReadsOfOwnText();
// Waits until the reads of the text put last exceed count, or the deadline.
bool WaitForReadOfOwnText(std::size_t count, ClipboardClock::time_point deadline);
// Waits until quiet has passed since the last read (or piece of a large
// one) of the program's text, or until the deadline.
void WaitForClipboardQuiet(ClipboardClock::duration quiet, ClipboardClock::time_point deadline);
// The number of selections the compositor has announced, once every event
// sent before the call is in; 0 when there is no service.
std::uint64_t SelectionCount();
// The current selection's types, when another program holds it; false when
// nobody holds it (or the service cannot run).
bool ForeignSelectionTypes(std::vector<std::string>& types);
// Asks the holder of the current selection to write it as type into fd (the
// call takes its own copy of fd); false when the selection changed meanwhile.
bool ReceiveSelection(const std::string& type, int fd);
