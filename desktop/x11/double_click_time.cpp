// The desktop's double-click time: what the XSETTINGS manager (a GNOME, Xfce
// or MATE session's settings daemon) publishes as Net/DoubleClickTime, which
// GTK and Chromium follow; without a manager, the 500 ms that both use then.
#include <cstdint>
#include <string>

#include "desktop/input.h"
#include "x_connection.h"

static constexpr std::uint32_t defaultDoubleClickMilliseconds = 500;
// Longer is no double-click time but a broken setting.
static constexpr std::int64_t longestDoubleClickMilliseconds = 5000;

namespace {
// The settings property, read in its own byte order.
struct SettingsReader {
    const unsigned char* data;
    std::size_t size;
    bool mostSignificantFirst;
    std::size_t at = 0;

    bool has(std::size_t bytes) const { return at <= size && size - at >= bytes; }
    std::uint32_t card(std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::uint32_t byte = data[at + (mostSignificantFirst ? i : bytes - 1 - i)];
            value = (value << 8) | byte;
        }
        at += bytes;
        return value;
    }
    static std::size_t padded(std::size_t bytes) { return (bytes + 3) & ~static_cast<std::size_t>(3); }
};
}  // namespace

// The integer setting Net/DoubleClickTime of the property, if it has one.
static bool findDoubleClickTime(const unsigned char* data, std::size_t size, std::int64_t& milliseconds) {
    if (size < 12) return false;
    SettingsReader reader{data, size, data[0] != 0};
    reader.at = 8;  // byte order, padding, serial
    const std::uint32_t count = reader.card(4);
    for (std::uint32_t setting = 0; setting < count; ++setting) {
        if (!reader.has(4)) return false;
        const std::uint32_t type = data[reader.at];
        reader.at += 2;
        const std::size_t nameLength = reader.card(2);
        if (!reader.has(SettingsReader::padded(nameLength) + 4)) return false;
        const std::string name(reinterpret_cast<const char*>(data + reader.at), nameLength);
        reader.at += SettingsReader::padded(nameLength) + 4;  // the name, the last change's serial
        if (type == 0) {
            if (!reader.has(4)) return false;
            const auto value = static_cast<std::int32_t>(reader.card(4));
            if (name == "Net/DoubleClickTime") {
                milliseconds = value;
                return true;
            }
        } else if (type == 1) {
            if (!reader.has(4)) return false;
            const std::size_t length = reader.card(4);
            if (!reader.has(SettingsReader::padded(length))) return false;
            reader.at += SettingsReader::padded(length);
        } else if (type == 2) {
            if (!reader.has(8)) return false;
            reader.at += 8;
        } else {
            return false;
        }
    }
    return false;
}

std::uint32_t GetDoubleClickMilliseconds() {
    Display* display = SharedDisplay();
    if (display == nullptr) return defaultDoubleClickMilliseconds;
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Window manager = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (manager == None) return defaultDoubleClickMilliseconds;
    const Atom settingsAtom = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::int64_t milliseconds = -1;
    // The manager may go away between the two requests: its error is taken here.
    const bool read = XGetWindowProperty(display, manager, settingsAtom, 0, 1 << 16, False, settingsAtom, &type,
                                         &format, &items, &after, &data) == Success;
    TakeXError();
    if (read && data != nullptr && format == 8) findDoubleClickTime(data, items, milliseconds);
    if (data != nullptr) XFree(data);
    if (milliseconds <= 0 || milliseconds > longestDoubleClickMilliseconds) return defaultDoubleClickMilliseconds;
    return static_cast<std::uint32_t>(milliseconds);
}
