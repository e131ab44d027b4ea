// The launcher's choice: the Wayland edition only where the session's
// compositor offers all it needs, and build/linux/tessuvo saying which one runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher/edition_choice.h"
#include "wayland_test_support.h"

TEST(LauncherTest, WaylandOnlyWhereTheCompositorOffersEverything) {
    CompositorOffer all;
    all.reached = all.screencopy = all.virtualPointer = all.virtualKeyboard = all.dataControl = all.layerShell =
        all.seat = all.output = true;
    EXPECT_EQ(ChooseEdition(all), Edition::wayland);
    bool CompositorOffer::*needed[] = {&CompositorOffer::reached,         &CompositorOffer::screencopy,
                                       &CompositorOffer::virtualPointer,  &CompositorOffer::virtualKeyboard,
                                       &CompositorOffer::dataControl,     &CompositorOffer::layerShell,
                                       &CompositorOffer::seat,            &CompositorOffer::output};
    for (auto member : needed) {
        CompositorOffer lacking = all;
        lacking.*member = false;
        EXPECT_EQ(ChooseEdition(lacking), Edition::x11);
    }
    // Sway offers them all.
    EXPECT_EQ(ChooseEdition(ProbeCompositor(WaylandSocketPath())), Edition::wayland);
}

namespace {
// Sets an environment variable for one scope and puts the old value back.
struct ScopedEnv {
    std::string name, old;
    bool had;
    ScopedEnv(const char* variable, const char* value) : name(variable), had(std::getenv(variable) != nullptr) {
        if (had) old = std::getenv(variable);
        if (value != nullptr) setenv(variable, value, 1);
        else unsetenv(variable);
    }
    ~ScopedEnv() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};
}  // namespace

TEST(LauncherTest, TheSessionDecides) {
    const std::string socket = WaylandSocketPath();
    EXPECT_EQ(ChooseEditionForSession(), Edition::wayland);
    {
        const ScopedEnv relative("WAYLAND_DISPLAY", "wayland-1");
        EXPECT_EQ(ChooseEditionForSession(), Edition::wayland);
    }
    for (const char* value : {static_cast<const char*>(nullptr), "", "/nonexistent/wayland-9", "wayland-9"}) {
        const ScopedEnv other("WAYLAND_DISPLAY", value);
        EXPECT_EQ(ChooseEditionForSession(), Edition::x11) << (value != nullptr ? value : "unset");
    }
}

static std::string firstLinesOfTessuvo(const std::string& environment) {
    // Standard input at its end: the key waits pass, and the countdown that
    // follows is cut short.
    return CommandOutput(environment + " timeout 3 " + std::getenv("TESSUVO_BUILD") + "/tessuvo </dev/null 2>&1");
}

TEST(LauncherTest, TheStartUpLineSaysWhichEditionRuns) {
    const std::string wayland = firstLinesOfTessuvo("");
    EXPECT_NE(wayland.find("------------------\n\n[INFO]本程序通过Wayland合成器操作桌面\n\n"), std::string::npos)
        << wayland;
    const std::string x11 = firstLinesOfTessuvo("env -u WAYLAND_DISPLAY DISPLAY=:999");
    EXPECT_NE(x11.find("------------------\n\n[INFO]本程序通过X11操作桌面\n\n"), std::string::npos) << x11;
}
