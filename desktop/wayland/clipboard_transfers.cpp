/*
 * Feeds one text to many pipes from a poll loop. start tries to write everything at once and keeps
 * only unfinished pipes in pending_; the loop then calls addPolls, polls, and hands the same
 * vector to proceed, which writes on and closes what has ended or stalled. Both write through
 * step, which also moves the shared lastStep_ time.
 */
#include "clipboard_transfers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text_conversion.h"

static constexpr auto stallLimit = std::chrono::seconds(5);
static constexpr std::size_t pieceLimit = 1u << 16;

void Transfers::start(int fd, const std::string& type, const std::shared_ptr<const std::string>& text) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto data = type == "STRING" ? std::make_shared<const std::string>(Utf8ToLatin1(*text)) : text;
    lastStep_ = Clock::now();
    pending_.push_back(Pending{fd, data, 0, lastStep_});
    // Most texts go out at once.
    if (!step(pending_.back())) {
        close(pending_.back().fd);
        pending_.pop_back();
    }
}

// One write; false when the transfer has ended (all sent, or the reader gone).
bool Transfers::step(Pending& pending) {
    while (pending.sent < pending.data->size()) {
        // 150000 bytes go out as 65536, 65536 and 18928; an empty text never gets here and ends at
        // once, so its reader sees a plain end of file.
        const std::size_t piece = std::min(pieceLimit, pending.data->size() - pending.sent);
        const ssize_t written = write(pending.fd, pending.data->data() + pending.sent, piece);
        // A full pipe or an interrupted call keeps the transfer; other errors end it.
        if (written < 0) return errno == EAGAIN || errno == EINTR;
        pending.sent += static_cast<std::size_t>(written);
        pending.lastStep = lastStep_ = Clock::now();
    }
    return false;
}

void Transfers::addPolls(std::vector<pollfd>& fds, int& timeout) const {
    for (const Pending& pending : pending_) fds.push_back(pollfd{pending.fd, POLLOUT, 0});
    if (!pending_.empty()) timeout = timeout < 0 ? 1000 : std::min(timeout, 1000);
}

bool Transfers::proceed(const std::vector<pollfd>& fds) {
    const Clock::time_point before = lastStep_;
    const auto now = Clock::now();
    // Backwards, so that erasing leaves the indices still to come unchanged.
    for (std::size_t i = pending_.size(); i-- > 0;) {
        Pending& pending = pending_[i];
        bool goesOn = true;
        for (std::size_t f = 2; f < fds.size(); ++f) {
            if (fds[f].fd == pending.fd && fds[f].revents != 0) goesOn = step(pending);
        }
        // now is no later than a step just made, so a pipe that moved cannot count as stalled.
        if (goesOn && now - pending.lastStep > stallLimit) goesOn = false;
        if (!goesOn) {
            close(pending.fd);
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return lastStep_ != before;
}
