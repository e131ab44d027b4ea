/*
 * Cuts a display name down to host, colon and display number, so that names differing only in the
 * screen or in a "unix" host give equal keys, and replaces an overlong key by its hash.
 */
#include "desktop_key.h"

#include <cstdint>
#include <cstdio>

static constexpr std::size_t longestKey = 64;

static std::string hashOf(std::string_view text) {
    // FNV-1a: the same key in every build of the program.
    std::uint64_t hash = 14695981039346656037ULL;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("#") + digits;
}

std::string DesktopKeyOfDisplayName(std::string_view displayName) {
    std::string_view host;
    std::string_view number = displayName;
    // The last colon splits the name, since a host may contain colons itself.
    const std::size_t colon = displayName.rfind(':');
    if (colon != std::string_view::npos) {
        host = displayName.substr(0, colon);
        number = displayName.substr(colon + 1);
        const std::size_t dot = number.find('.');
        if (dot != std::string_view::npos) number = number.substr(0, dot);
    }
    // "unix:0.1" has split into "unix" and "0"; with the host emptied its key is ":0".
    if (host == "unix") host = std::string_view();
    std::string key = std::string(host) + ":" + std::string(number);
    return key.size() > longestKey ? hashOf(key) : key;
}
