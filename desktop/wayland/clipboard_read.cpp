// Reads the clipboard: the program's own text directly, another program's
// through data control, as UTF-8 (or Latin-1 from holders that offer only
// STRING). Every holder may answer anything, so a read is bounded in size and
// in time, and each wait for the holder is bounded.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "clipboard_service.h"
#include "desktop/clipboard.h"
#include "text_conversion.h"

namespace {
enum class Outcome { text, notText, unanswered, tooLarge, timedOut };
using Clock = std::chrono::steady_clock;
}  // namespace

// The holder must begin and keep on writing within this.
static constexpr auto answerLimit = std::chrono::milliseconds(1000);
// The whole read.
static constexpr auto readLimit = std::chrono::milliseconds(3000);
// The largest text a read takes (the Linux edition's message limit).
static constexpr std::size_t textLimit = 32u << 20;

// The types that carry text, best first; text/plain without a charset is
// UTF-8 on every desktop that sets it.
static const char* const utf8Types[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT"};

static bool chooseType(const std::vector<std::string>& offered, std::string& type, bool& latin1) {
    for (const char* wanted : utf8Types) {
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
            type = wanted;
            latin1 = false;
            return true;
        }
    }
    latin1 = true;
    type = "STRING";
    return std::find(offered.begin(), offered.end(), type) != offered.end();
}

static Outcome readPipe(int fd, std::string& text) {
    const auto deadline = Clock::now() + readLimit;
    char piece[65536];
    bool anything = false;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) return Outcome::timedOut;
        auto wait = std::min(answerLimit, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(wait.count()) + 1) <= 0) {
            return Clock::now() >= deadline ? Outcome::timedOut : anything ? Outcome::timedOut : Outcome::unanswered;
        }
        const ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return Outcome::text;
        anything = true;
        if (text.size() + static_cast<std::size_t>(got) > textLimit) return Outcome::tooLarge;
        text.append(piece, static_cast<std::size_t>(got));
    }
}

static Outcome readForeign(std::string& text) {
    std::vector<std::string> types;
    if (!ForeignSelectionTypes(types)) return Outcome::notText;
    std::string type;
    bool latin1 = false;
    if (!chooseType(types, type, latin1)) return Outcome::notText;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return Outcome::unanswered;
    const bool asked = ReceiveSelection(type, ends[1]);
    // The request carries its own copy: the holder's end of the pipe is its alone.
    close(ends[1]);
    Outcome outcome = asked ? readPipe(ends[0], text) : Outcome::notText;
    close(ends[0]);
    if (outcome != Outcome::text) {
        text = std::string();
        return outcome;
    }
    if (latin1) text = Latin1ToUtf8(text);
    return Outcome::text;
}

static const char* failureText(Outcome outcome) {
    switch (outcome) {
        case Outcome::unanswered:
            return "无法打开剪贴板";
        case Outcome::tooLarge:
            return "剪贴板文本过大";
        case Outcome::timedOut:
            return "读取剪贴板超时";
        default:
            return "剪贴板内容非文本格式";
    }
}

Data GetClipboardText() {
    Data result;
    std::string text;
    if (ReadOwnClipboardText(text)) {
        result.success = true;
        result.message = CopiedMessageOf(std::move(text));
        return result;
    }
    const Outcome outcome = readForeign(text);
    if (outcome != Outcome::text) {
        result.message = failureText(outcome);
        return result;
    }
    result.success = true;
    result.message = CopiedMessageOf(std::move(text));
    return result;
}

bool CopyTextToClipboard(const WideString& text) {
    return PutClipboardText(std::make_shared<const std::string>(WideToUtf8UpToNul(text)), true);
}

// Every new selection, another program's or this one's, counts once.
std::uint64_t GetClipboardSequence() { return SelectionCount(); }
