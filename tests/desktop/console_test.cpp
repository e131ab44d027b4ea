/*
 * Checks the console helpers by the commands they pass to system, the simulated time they let pass
 * and the input mode they leave. Each test prepares the simulator, calls the helpers and then
 * compares the recorded calls with the state that results.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "desktop_test_support.h"

TEST_F(DesktopTest, ConsoleOperationsGoThroughTheCommandInterpreterAndTheClock) {
    int keyWaits = 0;
    // Counts the waits for a key, so that the final 1 shows WaitForKey waiting once and the chcp
    // command not at all.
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

TEST_F(DesktopTest, QuickEditIsTurnedOffWithEveryOtherInputModeKept) {
    constexpr DWORD usual = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT |
                            ENABLE_INSERT_MODE;
    struct Case {
        const char* name;
        std::optional<DWORD> mode;  // nullopt: standard input is no console
        std::optional<DWORD> after;
        bool set;                   // SetConsoleMode called
    };
    const Case cases[] = {
        {"QuickEdit on", usual | ENABLE_QUICK_EDIT_MODE, usual, true},
        {"QuickEdit alone", ENABLE_QUICK_EDIT_MODE, 0, true},
        {"QuickEdit off already", usual, usual, false},
        {"no console", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand so that each case starts from the fixture's initial state, without the
        // calls recorded for the case before.
        SetUp();
        Sim().consoleInputMode = c.mode;
        DisableQuickEditMode();
        // The optionals are compared whole: mode 0, left when QuickEdit was the only flag, differs
        // from nullopt, where no console exists.
        EXPECT_EQ(Sim().consoleInputMode, c.after);
        const std::vector<std::string> calls = SimCallNames();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetConsoleMode"), c.set ? 1 : 0);
    }
    // A console that refuses the change is left as it is.
    SetUp();
    Sim().consoleInputMode = usual | ENABLE_QUICK_EDIT_MODE;
    Sim().failing.insert("SetConsoleMode");
    DisableQuickEditMode();
    EXPECT_EQ(Sim().consoleInputMode, usual | ENABLE_QUICK_EDIT_MODE);
}
