#pragma once
// The program's text on its way to readers: each read gets a pipe, written
// without blocking as the reader takes it, so that a slow or stuck reader
// holds up nobody; one that takes nothing for a while is dropped.
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class Transfers {
public:
    using Clock = std::chrono::steady_clock;
    // Starts sending text to fd as type asks (STRING: Latin-1); takes fd.
    void start(int fd, const std::string& type, const std::shared_ptr<const std::string>& text);
    // Adds the pipes that wait to be written, and shortens timeout (ms, -1:
    // none) to the next stall check.
    void addPolls(std::vector<pollfd>& fds, int& timeout) const;
    // Writes what the readers take now; fds as polled, after the first two.
    // True when some bytes went out.
    bool proceed(const std::vector<pollfd>& fds);
    Clock::time_point lastStep() const { return lastStep_; }
    bool empty() const { return pending_.empty(); }

private:
    struct Pending {
        int fd;
        std::shared_ptr<const std::string> data;
        std::size_t sent;
        Clock::time_point lastStep;
    };
    bool step(Pending& pending);
    std::vector<Pending> pending_;
    Clock::time_point lastStep_;
};
