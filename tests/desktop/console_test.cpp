#include "desktop_test_support.h"

TEST_F(DesktopTest, ConsoleOperationsGoThroughTheCommandInterpreterAndTheClock) {
    int keyWaits = 0;
    Sim().onKeyWait = [&] { ++keyWaits; };
    SwitchConsoleToUtf8();
    WaitForKey();
    WaitMilliseconds(250);
    EXPECT_EQ(SimCallNames(), names({"system", "system", "Sleep"}));
    EXPECT_EQ(Sim().calls[0].arguments, "chcp 65001");
    EXPECT_EQ(Sim().calls[1].arguments, "pause");
    EXPECT_EQ(Sim().calls[2].arguments, "250");
    EXPECT_EQ(keyWaits, 1);
    EXPECT_EQ(Sim().nowMs, 250u);
}
