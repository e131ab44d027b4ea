// The turn is a Unix socket bound to a name in the abstract namespace that
// carries the desktop's key: binding it takes the turn, and the kernel frees
// the name when the socket is closed or its process ends in any way (even
// SIGKILL), so no turn outlives its holder. It needs no file, no folder and no
// environment variable but the one that names the desktop, and leaves nothing
// behind. Instances in other network namespaces (containers) do not see it.
#include "socket_turn.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "desktop/console.h"

namespace {
struct AbstractName {
    sockaddr_un address{};
    socklen_t length = 0;
};
}  // namespace

static AbstractName abstractName(const std::string& name) {
    AbstractName result;
    result.address.sun_family = AF_UNIX;
    // A leading zero byte puts the name in the abstract namespace.
    const std::size_t size = std::min(name.size(), sizeof result.address.sun_path - 1);
    name.copy(result.address.sun_path + 1, size);
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return result;
}

static int newSocket() { return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

static bool bindTo(int socketFd, const std::string& name) {
    const AbstractName target = abstractName(name);
    return bind(socketFd, reinterpret_cast<const sockaddr*>(&target.address), target.length) == 0;
}

// Each running instance holds one of these names for as long as it lives.
static constexpr int instanceSlots = 64;

static std::string instanceName(const std::string& key, int slot) {
    return "tessuvo/instance/" + std::to_string(slot) + "/" + key;
}

// True when some process holds the name (binding it fails as in use).
static bool nameInUse(const std::string& name) {
    const int probe = newSocket();
    if (probe < 0) return false;
    const bool inUse = !bindTo(probe, name) && errno == EADDRINUSE;
    close(probe);
    return inUse;
}

// The slot this instance holds; -1 before it joined, or when it could not.
static int ownSlot = -1;

bool OthersOnTheDesktop(const std::string& key) {
    for (int slot = 0; slot < instanceSlots; ++slot) {
        if (slot != ownSlot && nameInUse(instanceName(key, slot))) return true;
    }
    return false;
}

bool JoinDesktopOfKey(const std::string& key) {
    const int own = newSocket();
    for (int slot = 0; own >= 0 && ownSlot < 0 && slot < instanceSlots; ++slot) {
        // The own socket stays bound until the process ends.
        if (bindTo(own, instanceName(key, slot))) ownSlot = slot;
    }
    if (ownSlot < 0 && own >= 0) close(own);
    return OthersOnTheDesktop(key);
}

DesktopTurn TakeDesktopTurnOfKey(const std::string& key, std::uint32_t limitMilliseconds) {
    const int turn = newSocket();
    // Without the socket there is no turn to share: the instance acts alone.
    if (turn < 0) return DesktopTurn{TurnResult::taken, false, 0};
    const std::string name = "tessuvo/desktop-turn/" + key;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMilliseconds);
    bool waited = false;
    for (;;) {
        if (bindTo(turn, name)) return DesktopTurn{TurnResult::taken, waited, static_cast<std::uintptr_t>(turn) + 1};
        if (errno != EADDRINUSE) {
            close(turn);
            return DesktopTurn{TurnResult::taken, waited, 0};
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            close(turn);
            return DesktopTurn{TurnResult::busy, true, 0};
        }
        waited = true;
        WaitMilliseconds(5);
    }
}

void ReleaseDesktopTurn(DesktopTurn& turn) {
    if (turn.held == 0) return;
    close(static_cast<int>(turn.held - 1));
    turn.held = 0;
}

static constexpr std::size_t longestKey = 64;

std::string KeyThatFits(const std::string& key) {
    if (key.size() <= longestKey) return key;
    // FNV-1a: the same key in every build of the program.
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char byte : key) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("#") + digits;
}
