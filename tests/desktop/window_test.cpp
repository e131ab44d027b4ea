// Which top-level window is where, and the clipboard's change count, on the
// simulated desktop.
#include <algorithm>
#include <map>
#include <vector>

#include "desktop_test_support.h"

constexpr std::uintptr_t front = 0x300;
constexpr std::uintptr_t back = 0x400;

TEST_F(DesktopTest, WindowUnderAPointIsTheTopmostThatContainsItInCursorCoordinates) {
    dpi = 1.25f;
    // Listed from the top down. Both rectangles contain (100, 100), and the window listed first
    // wins.
    Sim().windows = {{front, 100, 100, 200, 200}, {back, 0, 0, 1000, 1000}};
    // Points are divided by dpi and cut to whole numbers: 249 / 1.25 = 199.2 becomes 199, still
    // inside front. 1250 / 1.25 = 1000 is the right edge of back and therefore outside it.
    const std::pair<Coord, WindowIdentity> cases[] = {
        {{125, 125}, front},          // (100, 100) in cursor coordinates
        {{249, 249}, front},          // (199, 199)
        {{250, 250}, back},           // (200, 200): right and bottom lie outside
        {{124, 200}, back},           // (99, 160)
        {{1250, 10}, unknownWindow},  // off every window
    };
    for (const auto& [point, expected] : cases) {
        SCOPED_TRACE(std::to_string(point.x) + "," + std::to_string(point.y));
        EXPECT_EQ(GetTopLevelWindowAt(point), expected);
    }
    // The first two calls belong to the first point. WindowFromPoint may return a child window, so
    // its top-level ancestor is asked for next.
    EXPECT_EQ(Sim().calls[0].name, "WindowFromPoint");
    EXPECT_EQ(Sim().calls[0].arguments, "100,100");
    EXPECT_EQ(Sim().calls[1].name, "GetAncestor");
    EXPECT_EQ(Sim().calls[1].arguments, std::to_string(front) + ",2");  // GA_ROOT

    Sim().failing.insert("WindowFromPoint");
    // The same point found front above, so only the failing call can explain the unknown window.
    EXPECT_EQ(GetTopLevelWindowAt({125, 125}), unknownWindow);
}

TEST_F(DesktopTest, FocusedWindowIsTheForegroundWindowAndAClickActivatesTheWindowUnderTheCursor) {
    Sim().windows = {{front, 100, 100, 200, 200}, {back, 0, 0, 1000, 1000}};
    // No foreground window has been set yet, and that is reported as unknown rather than as some
    // window.
    EXPECT_EQ(GetFocusedTopLevelWindow(), unknownWindow);
    Sim().foregroundWindow = back;
    EXPECT_EQ(GetFocusedTopLevelWindow(), back);

    // Each event reaches a window: the mouse the one under the cursor, keys the foreground one.
    captureStreams([] {
        SimulateKeyPress(KeyDelete, true);
        // Inside front, which lies above back here. Placing the cursor sends no input batch, so
        // three batches are expected below: key, click, key.
        PlaceCursor(150, 150);
        SimulateMouseClick();
        SimulateKeyPress(KeyDelete, true);
    });
    EXPECT_EQ(GetFocusedTopLevelWindow(), front);
    ASSERT_EQ(Sim().batches.size(), 3u);
    // One entry for each record, the press and the release. This key was sent before the click, so
    // it still went to back.
    EXPECT_EQ(Sim().batches[0].reached, (std::vector<std::uintptr_t>{back, back}));
    EXPECT_EQ(Sim().batches[1].reached, (std::vector<std::uintptr_t>{front, front}));
    EXPECT_EQ(Sim().batches[2].reached, (std::vector<std::uintptr_t>{front, front}));

    Sim().failing.insert("GetForegroundWindow");
    EXPECT_EQ(GetFocusedTopLevelWindow(), unknownWindow);
}

TEST_F(DesktopTest, ClipboardSequenceChangesWithEveryWriteAndIsZeroWhenUnknown) {
    const std::uint64_t start = GetClipboardSequence();
    // 0 is kept for an unknown count, so a working count must not start there.
    EXPECT_NE(start, 0u);
    EXPECT_EQ(GetClipboardSequence(), start);
    ASSERT_TRUE(CopyTextToClipboard(u"顶替"));
    const std::uint64_t written = GetClipboardSequence();
    // Only a difference is required, not a step of one, since a single write may raise the count
    // more than once.
    EXPECT_NE(written, start);
    GetClipboardText();
    EXPECT_EQ(GetClipboardSequence(), written) << "a read changes nothing";
    SimSetClipboardUnicode(u"another program's copy");
    EXPECT_NE(GetClipboardSequence(), written);

    Sim().failing.insert("GetClipboardSequenceNumber");
    // Callers have to treat 0 as no answer: two failed reads are equal, which does not mean that
    // the clipboard stayed the same.
    EXPECT_EQ(GetClipboardSequence(), 0u);
}

// A chat client above this program's integrity level drops its clicks and
// keys without an error; calibration asks the chat window's process.
TEST_F(DesktopTest, WindowAboveThisProgramsIntegrityLevelIsRecognised) {
    constexpr DWORD chatProcess = 4242;
    struct Case {
        const char* name;
        // The level is found in two steps: window to process here, then process to level in the
        // next map.
        std::map<std::uintptr_t, DWORD> windowProcesses;
        std::map<DWORD, DWORD> processIntegrity;
        DWORD own;
        std::vector<std::string> failing;
        bool denied;
        bool higher;
    };
    const std::map<std::uintptr_t, DWORD> chat{{front, chatProcess}};
    // Only a strictly higher level counts, so equal levels give false. Being denied the process,
    // its token or its level counts as higher, although the table gives the same level in those
    // rows. Running out of memory does not, although that row has a higher level.
    const Case cases[] = {
        {"same level", chat, {{chatProcess, SECURITY_MANDATORY_MEDIUM_RID}}, SECURITY_MANDATORY_MEDIUM_RID, {}, false, false},
        {"run as administrator", chat, {{chatProcess, SECURITY_MANDATORY_HIGH_RID}}, SECURITY_MANDATORY_MEDIUM_RID, {}, false, true},
        {"system", chat, {{chatProcess, SECURITY_MANDATORY_SYSTEM_RID}}, SECURITY_MANDATORY_HIGH_RID, {}, false, true},
        {"lower level", chat, {{chatProcess, SECURITY_MANDATORY_LOW_RID}}, SECURITY_MANDATORY_MEDIUM_RID, {}, false, false},
        {"both administrator", chat, {{chatProcess, SECURITY_MANDATORY_HIGH_RID}}, SECURITY_MANDATORY_HIGH_RID, {}, false, false},
        {"process access denied", chat, {{chatProcess, SECURITY_MANDATORY_MEDIUM_RID}}, SECURITY_MANDATORY_MEDIUM_RID, {}, true, true},
        {"token access denied", chat, {{chatProcess, SECURITY_MANDATORY_MEDIUM_RID}}, SECURITY_MANDATORY_MEDIUM_RID, {"OpenProcessToken"}, false, true},
        {"level access denied", chat, {{chatProcess, SECURITY_MANDATORY_MEDIUM_RID}}, SECURITY_MANDATORY_MEDIUM_RID, {"GetTokenInformation"}, false, true},
        {"no memory for the level", chat, {{chatProcess, SECURITY_MANDATORY_HIGH_RID}}, SECURITY_MANDATORY_MEDIUM_RID, {"malloc"}, false, false},
        {"window without a process", {}, {}, SECURITY_MANDATORY_MEDIUM_RID, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, so each round calls it again to drop the
        // windows, failures and calls of the round before. The settings below must follow it.
        SetUp();
        dpi = 1.25f;
        Sim().windows = {{front, 100, 100, 200, 200}};
        Sim().windowProcesses = c.windowProcesses;
        Sim().processIntegrity = c.processIntegrity;
        Sim().ownIntegrity = c.own;
        if (c.denied) Sim().processesDenied.insert(chatProcess);
        for (const std::string& name : c.failing) Sim().failing.insert(name);

        EXPECT_EQ(WindowRunsAtHigherIntegrity({125, 125}), c.higher);
        EXPECT_EQ(Sim().calls[0].arguments, "100,100") << "asked in cursor coordinates";
        // Checked in the failing rows too: a question that breaks off halfway must still give back
        // what it had acquired.
        EXPECT_EQ(SimLeakReport(), "");
    }
    SetUp();
    // The process and its high level are known, but no window is set up this time, so the point
    // leads to none of this.
    Sim().windowProcesses = chat;
    Sim().processIntegrity = {{chatProcess, SECURITY_MANDATORY_HIGH_RID}};
    EXPECT_FALSE(WindowRunsAtHigherIntegrity({150, 150})) << "no window there";
    const std::vector<std::string> asked = SimCallNames();
    // The search ends at the first call: without a window, neither an ancestor nor a process is
    // asked for.
    EXPECT_EQ(asked, (std::vector<std::string>{"WindowFromPoint"}));
}

TEST_F(DesktopTest, IntegrityLevelIsAskedWithTheLimitedQueryRight) {
    Sim().windows = {{front, 0, 0, 100, 100}};
    Sim().windowProcesses = {{front, 7}};
    Sim().processIntegrity = {{7, SECURITY_MANDATORY_HIGH_RID}};
    EXPECT_TRUE(WindowRunsAtHigherIntegrity({10, 10}));
    // Looked up by name so that the test does not depend on how many calls come before
    // OpenProcess.
    const auto opened = std::find_if(Sim().calls.begin(), Sim().calls.end(),
                                     [](const SimCall& call) { return call.name == "OpenProcess"; });
    ASSERT_NE(opened, Sim().calls.end());
    // Windows grants the limited right on processes for which it refuses the full query right.
    // Asking for more could fail, and a refusal counts as higher whatever the real level is.
    EXPECT_EQ(opened->arguments, std::to_string(PROCESS_QUERY_LIMITED_INFORMATION) + ",7");
    EXPECT_EQ(SimLeakReport(), "");
}
