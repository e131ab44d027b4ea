#include <gtest/gtest.h>

#include "desktop/desktop.h"
#include "test_window.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Wine places the cursor only once a window of the process exists, and the
    // pixel and typing tests need the window painted before they start.
    OpenTestWindow();
    dpi = GetDPIScale();
    return RUN_ALL_TESTS();
}
