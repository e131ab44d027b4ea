/*
 * Checks the colour of a screen pixel as text: '#' and six upper-case hex digits inside the
 * painted test window, "#INVALID" for points off the screen.
 */
#include <gtest/gtest.h>

#include "desktop/desktop.h"
#include "test_window.h"

struct PixelCase {
    int x;
    int y;
    const char* colour;
};

TEST(PixelColour, ReadsTheColoursPaintedInTheTestWindow) {
    OpenTestWindow();
    ASSERT_EQ(dpi, 1.0f);  // scaled and screen coordinates coincide
    // The second and third rows sit on either side of the split: with left edge 100 and width 400,
    // x = 299 is the last left column and x = 300 the first right one.
    const PixelCase cases[] = {
        // RGB(10, 176, 5): padded digits, red first.
        {TestWindowLeft + 20, TestWindowTop + 20, "#0AB005"},
        {TestWindowLeft + TestWindowWidth / 2 - 1, TestWindowTop + PaintedAreaHeight - 1, "#0AB005"},
        // RGB(171, 205, 239): upper-case letters.
        {TestWindowLeft + TestWindowWidth / 2, TestWindowTop, "#ABCDEF"},
        {TestWindowLeft + TestWindowWidth - 20, TestWindowTop + 100, "#ABCDEF"},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(GetPixelColorHex(c.x, c.y), c.colour) << "at " << c.x << ", " << c.y;
    }
}

TEST(PixelColour, PointsOutsideTheScreenAreInvalid) {
    const PixelCase cases[] = {{-1, 0, "#INVALID"}, {0, -1, "#INVALID"}, {100000, 100000, "#INVALID"}};
    for (const PixelCase& c : cases) {
        EXPECT_EQ(GetPixelColorHex(c.x, c.y), c.colour) << "at " << c.x << ", " << c.y;
    }
}
