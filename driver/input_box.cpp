#include "input_box.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "desktop/clipboard.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "placeholder.h"
#include "window_guard.h"

// A box copies at once; an empty one copies nothing, which is known once
// this has passed without a copy.
constexpr std::uint32_t boxCopyWaitMilliseconds = 300;
// Right after a put, the client may still be taking it in (Chromium on a busy
// desktop puts a paste in several hundred ms after its key), and the copy
// waits behind it. Taken for empty sooner, the box would be emptied and the
// reply put again, and the late copy then read as the new put's, so that
// Enter met a box emptied meanwhile. Only a put the box swallowed waits this out.
constexpr std::uint32_t boxCopyAfterPutMilliseconds = 1000;
// Ctrl+C is queued behind the keys just typed, and a busy box works through
// them first (about half a millisecond a character in a rich text box): the
// wait counts from then. Only a box that copies nothing waits this out.
constexpr std::uint32_t typedCharacterAllowanceMilliseconds = 1;
// A client that has copied a message slowly gets half as long again for its
// box: a copy that lands after the wait would be taken for the next one's.
constexpr std::uint32_t slowClientCopyLimitMilliseconds = 1500;
// A fine step: the copy lands within a few milliseconds, and the reply waits on it.
constexpr std::uint32_t boxCopyPollMilliseconds = 1;

static bool ChordIfFocused(const CalibrationSettings& settings, GuardWarnings& warned, std::uint16_t key) {
    return FocusStays(settings, warned) && SimulateHotkey(KeyControl, key);
}

static std::uint32_t CharacterCount(const std::string& text) {
    std::uint32_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

static bool CopyLands(std::uint64_t sequenceBefore, std::uint32_t limitMilliseconds) {
    for (std::uint32_t waited = 0;; waited += boxCopyPollMilliseconds) {
        if (GetClipboardSequence() != sequenceBefore) return true;
        if (waited >= limitMilliseconds) return false;
        WaitMilliseconds(boxCopyPollMilliseconds);
    }
}

BoxContent CopyTheInputBox(const CalibrationSettings& settings, GuardWarnings& warned,
                           const std::string& typedBefore, std::uint32_t clientCopyMs) {
    BoxContent box;
    const std::uint64_t sequenceBefore = GetClipboardSequence();
    if (sequenceBefore == 0) return box;
    box.reading = BoxReading::refused;
    if (!ChordIfFocused(settings, warned, KeyA) || !ChordIfFocused(settings, warned, KeyC)) return box;
    // Nothing landed: the box is empty. (A copy lost to a clipboard that
    // another program holds looks the same; the reply is then put in again.)
    Data copied{true, ""};
    const std::uint32_t shortWait = typedBefore.empty() ? boxCopyWaitMilliseconds : boxCopyAfterPutMilliseconds;
    const std::uint32_t limit =
        std::max(shortWait + typedCharacterAllowanceMilliseconds * CharacterCount(typedBefore),
                 std::min(clientCopyMs + clientCopyMs / 2, slowClientCopyLimitMilliseconds));
    if (CopyLands(sequenceBefore, limit)) {
        copied = GetClipboardText();
        WritePlaceholder();
    }
    if (!copied.success) {
        std::cout << std::flush;
        std::cerr << "[ERROR]" << copied.message << "\n\n" << std::flush;
    }
    if (!ChordIfFocused(settings, warned, KeyEnd)) return box;
    box.reading = copied.success ? BoxReading::copied : BoxReading::unreadable;
    if (copied.success) box.text = std::move(copied.message);
    return box;
}

static bool IsControlCharacter(const std::string& text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    return byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

// A rich text box may hold a run of spaces as no-break spaces (U+00A0, C2 A0).
static bool IsNoBreakSpace(const std::string& text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) == 0xA0;
}

static std::string Comparable(const std::string& text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (IsNoBreakSpace(text, at)) {
            kept += ' ';
            ++at;
        } else if (!IsControlCharacter(text, at)) {
            kept += text[at];
        } else if (static_cast<unsigned char>(text[at]) == 0xC2) {
            ++at;
        }
    }
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept;
}

bool BoxShows(const std::string& box, const std::string& text) { return Comparable(box) == Comparable(text); }

bool EmptyTheInputBox(const CalibrationSettings& settings, GuardWarnings& warned) {
    return ChordIfFocused(settings, warned, KeyA) && FocusStays(settings, warned) &&
           SimulateKeyPress(KeyDelete, true);
}
