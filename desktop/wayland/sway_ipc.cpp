#include "sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

static constexpr char magic[] = "i3-ipc";
static constexpr std::size_t headerSize = 6 + 4 + 4;
static constexpr std::uint32_t getTree = 4;
// A tree of hundreds of windows is some hundred kilobytes.
static constexpr std::uint32_t answerLimit = 16u << 20;
static constexpr int answerLimitMs = 1000;

bool SwayIpcConfigured() {
    const char* path = std::getenv("SWAYSOCK");
    return path != nullptr && path[0] != '\0';
}

static int kept = -1;

static void dropConnection() {
    if (kept >= 0) close(kept);
    kept = -1;
}

static bool connectSway() {
    if (kept >= 0) return true;
    const char* path = std::getenv("SWAYSOCK");
    if (path == nullptr || path[0] == '\0') return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path);
    kept = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (kept < 0) return false;
    if (connect(kept, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        dropConnection();
        return false;
    }
    return true;
}

static bool sendAll(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(kept, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

static bool receiveAll(char* into, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    std::size_t got = 0;
    while (got < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{kept, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t n = recv(kept, into + got, size - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

static bool exchange(std::uint32_t type, const std::string& payload, std::string& answer) {
    if (!connectSway()) return false;
    std::string message(magic, 6);
    const auto length = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message += payload;
    if (!sendAll(message)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(answerLimitMs);
    // Events are not subscribed to, so the answer is the next message.
    char header[headerSize];
    if (!receiveAll(header, headerSize, deadline) || std::memcmp(header, magic, 6) != 0) return false;
    std::uint32_t size = 0;
    std::uint32_t answerType = 0;
    std::memcpy(&size, header + 6, 4);
    std::memcpy(&answerType, header + 10, 4);
    if (answerType != type || size > answerLimit) return false;
    answer.assign(size, '\0');
    return receiveAll(answer.data(), size, deadline);
}

bool SwayRequest(std::uint32_t type, const std::string& payload, std::string& answer) {
    if (exchange(type, payload, answer)) return true;
    // A broken exchange leaves the stream out of step: a new connection, once.
    dropConnection();
    if (exchange(type, payload, answer)) return true;
    dropConnection();
    return false;
}

bool GetSwayTree(JsonValue& tree) {
    std::string answer;
    if (!SwayRequest(getTree, std::string(), answer)) return false;
    JsonResult read = ReadJson(answer);
    if (!read.ok) return false;
    tree = std::move(read.value);
    return true;
}
