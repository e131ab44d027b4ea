// The pixel read against sway's real output, at scale 1 and 2: every point
// reads the colour of its own logical pixel, with the pointer kept off it.
#include <gtest/gtest.h>

#include "desktop/input.h"
#include "desktop/screen.h"
#include "pattern_surface.h"
#include "pixel_guard.h"
#include "wayland_test_support.h"

namespace {
class ScreenTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(SwayCommand("output HEADLESS-1 scale " + std::to_string(GetParam())));
        pattern_ = ShowPattern(GetParam());
        ASSERT_NE(pattern_, nullptr);
    }
    void TearDown() override {
        HidePattern(pattern_);
        SwayCommand("output HEADLESS-1 scale 1");
    }
    PatternSurface* pattern_ = nullptr;
};
}  // namespace

TEST_P(ScreenTest, EveryPointReadsItsOwnLogicalPixel) {
    // The output is 1280×800 device pixels: 640×400 logical ones at scale 2.
    const int width = 1280 / GetParam();
    const int height = 800 / GetParam();
    PlaceCursor(width - 1, height - 1);
    const int points[][2] = {{0, 0}, {1, 0}, {0, 1}, {37, 211}, {width / 2, height / 2}, {width - 1, 0},
                             {0, height - 1}, {width - 150, height - 150}, {300, 7}};
    for (const auto& point : points) {
        EXPECT_EQ(GetPixelColorHex(point[0], point[1]), PatternColourAt(point[0], point[1]))
            << "at " << point[0] << "," << point[1];
    }
    EXPECT_EQ(GetPixelColorHex(width, 0), "#INVALID");
    EXPECT_EQ(GetPixelColorHex(-1, 5), "#INVALID");
}

// Headless sway draws the cursor into the frames: a pixel under the pointer
// reads the pattern all the same, since the read moves the pointer away.
TEST_P(ScreenTest, ThePointerNeverRestsOnThePixelRead) {
    const int x = 400 / GetParam(), y = 300 / GetParam();
    ASSERT_TRUE(PlaceCursor(x, y));
    EXPECT_EQ(GetPixelColorHex(x + 2, y + 2), PatternColourAt(x + 2, y + 2));
    const KnownPointer after = PointerAsKnown();
    EXPECT_TRUE(after.x != x || after.y != y);
    // Near the top edge the pointer goes to the bottom edge instead.
    ASSERT_TRUE(PlaceCursor(x, 3));
    EXPECT_EQ(GetPixelColorHex(x + 1, 4), PatternColourAt(x + 1, 4));
    EXPECT_GT(PointerAsKnown().y, 100);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScreenTest, ::testing::Values(1, 2));
