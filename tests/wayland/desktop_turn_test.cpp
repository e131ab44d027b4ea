// The turn between instances, keyed by the socket the Wayland display
// resolves to.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/desktop_turn.h"
#include "desktop_key.h"

TEST(DesktopTurnTest, OneTurnPerCompositorByAnyOfItsNames) {
    const std::string absolute = std::getenv("WAYLAND_DISPLAY");
    const std::string key = WaylandDesktopKey();
    DesktopTurn held = TakeDesktopTurn(0);
    ASSERT_EQ(held.result, TurnResult::taken);
    // The same compositor by its relative name: the turn is taken.
    setenv("WAYLAND_DISPLAY", "wayland-1", 1);
    EXPECT_EQ(WaylandDesktopKey(), key);
    const DesktopTurn second = TakeDesktopTurn(20);
    EXPECT_EQ(second.result, TurnResult::busy);
    EXPECT_TRUE(second.waited);
    // Another compositor has a turn of its own.
    setenv("WAYLAND_DISPLAY", "/nonexistent/wayland-7", 1);
    EXPECT_NE(WaylandDesktopKey(), key);
    DesktopTurn other = TakeDesktopTurn(0);
    EXPECT_EQ(other.result, TurnResult::taken);
    GiveBackDesktopTurn(other);
    setenv("WAYLAND_DISPLAY", absolute.c_str(), 1);
    GiveBackDesktopTurn(held);
    DesktopTurn again = TakeDesktopTurn(0);
    EXPECT_EQ(again.result, TurnResult::taken);
    GiveBackDesktopTurn(again);
}
