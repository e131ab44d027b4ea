#include "desktop_key.h"

#include "socket_turn.h"

std::string DesktopKeyOfDisplayName(std::string_view displayName) {
    std::string_view host;
    std::string_view number = displayName;
    const std::size_t colon = displayName.rfind(':');
    if (colon != std::string_view::npos) {
        host = displayName.substr(0, colon);
        number = displayName.substr(colon + 1);
        const std::size_t dot = number.find('.');
        if (dot != std::string_view::npos) number = number.substr(0, dot);
    }
    if (host == "unix") host = std::string_view();
    std::string key = std::string(host) + ":" + std::string(number);
    return KeyThatFits(key);
}
