#include <gtest/gtest.h>

#include "desktop/desktop.h"

// Wine's desktop is set to 96 dots per inch, which the window source answers.
TEST(DisplayScale, DetectsTheDesktopAt96DotsPerInchAsOneAndKeepsIt) {
    cachedScale = 0.0f;
    EXPECT_EQ(GetDPIScale(), 1.0f);
    EXPECT_EQ(cachedScale, 1.0f);
    EXPECT_EQ(GetDPIScale(), 1.0f);
}
