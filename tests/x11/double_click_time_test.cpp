// The double-click time: Net/DoubleClickTime of the XSETTINGS manager when
// one runs, 500 ms otherwise or when its settings make no sense.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/input.h"

namespace {
// A settings manager of the test's own: owns _XSETTINGS_S0 with a window
// that carries the settings, until it goes.
class SettingsManager {
public:
    explicit SettingsManager(const std::vector<unsigned char>& settings) {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
        XChangeProperty(display_, window_, property, property, 8, PropModeReplace, settings.data(),
                        static_cast<int>(settings.size()));
        XSetSelectionOwner(display_, XInternAtom(display_, "_XSETTINGS_S0", False), window_, CurrentTime);
        XSync(display_, False);
    }
    ~SettingsManager() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

// The settings property in little-endian order: a string setting first,
// then an integer one.
std::vector<unsigned char> Settings(const std::string& integerName, std::int32_t value) {
    std::vector<unsigned char> data = {0, 0, 0, 0};
    auto card = [&data](std::uint32_t number, int bytes) {
        for (int i = 0; i < bytes; ++i) data.push_back(static_cast<unsigned char>(number >> (8 * i)));
    };
    auto name = [&data, &card](const std::string& text) {
        card(static_cast<std::uint32_t>(text.size()), 2);
        data.insert(data.end(), text.begin(), text.end());
        while (data.size() % 4 != 0) data.push_back(0);
        card(0, 4);  // last change serial
    };
    card(7, 4);  // serial
    card(2, 4);  // settings
    data.push_back(1);  // string
    data.push_back(0);
    name("Net/ThemeName");
    card(7, 4);
    data.insert(data.end(), {'A', 'd', 'w', 'a', 'i', 't', 'a', 0});  // padded to 8
    data.push_back(0);  // integer
    data.push_back(0);
    name(integerName);
    card(static_cast<std::uint32_t>(value), 4);
    return data;
}
}  // namespace

TEST(DoubleClickTimeTest, ComesFromTheSettingsManagerWhereOneRuns) {
    EXPECT_EQ(GetDoubleClickMilliseconds(), 500u);
    struct Case {
        std::string name;
        std::int32_t value;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"Net/DoubleClickTime", 400, 400},
        {"Net/DoubleClickTime", 1200, 1200},
        {"Net/DoubleClickTime", 0, 500},
        {"Net/DoubleClickTime", -3, 500},
        {"Net/DndDragThreshold", 8, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.value));
        SettingsManager manager(Settings(c.name, c.value));
        EXPECT_EQ(GetDoubleClickMilliseconds(), c.expected);
    }
    // The manager is gone.
    EXPECT_EQ(GetDoubleClickMilliseconds(), 500u);
}
