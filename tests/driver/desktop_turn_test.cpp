// The turn that instances on one desktop share: taken before a pass's first
// gesture, given back after its last on every path, and waited for only so
// long.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/desktop_turn.h"
#include "polling_pass_support.h"
#include "tests/support/desktop_turn_calls.h"

static const std::string turnWarning = "[WARNING]另一个实例长时间占用桌面 本轮跳过\n\n";

class DesktopTurnTest : public GuardedPollingPassTest {
protected:
    // Every call that uses the pointer, the keyboard or the clipboard came
    // while the turn was held, and every turn taken was given back.
    static void ExpectDesktopUsedOnlyInsideTurns() {
        EXPECT_EQ(CallsOutsideTheTurn({"SendInput", "SetCursorPos", "OpenClipboard", "EmptyClipboard",
                                       "SetClipboardData", "GetClipboardData", "GetClipboardSequenceNumber"}),
                  std::vector<std::string>{});
        // Both must be back at zero: a pass releases the mutex it took and leaves no handle to it
        // open.
        EXPECT_EQ(Sim().mutexOwnership, 0);
        EXPECT_EQ(Sim().mutexHandles, 0);
    }

    // Counts the waits recorded with arguments ending in ",got"; a wait with another ending adds
    // nothing.
    static std::size_t Turns() {
        std::size_t taken = 0;
        for (const SimCall& call : Sim().calls) {
            if (call.name == "WaitForSingleObject" && call.arguments.ends_with(",got")) ++taken;
        }
        return taken;
    }
};

TEST_F(DesktopTurnTest, EveryPassThatActsHoldsTheTurnFromItsFirstGestureToItsLast) {
    struct Case {
        const char* name;
        std::u16string bubble;
        std::function<void()> trouble;  // before the passes
        int passes;
        // Replies expected over all passes together. An empty list means they are not compared, as
        // in the passphraseList row, which does send lines.
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"answered", u"/hello bot", [] {}, 1, {"我在"}},
        {"list: interim line, pause, list", u"/passphraseList", [] {}, 1, {}},
        {"reply refused, held back, sent on the next pass", u"/hello bot",
         [] { Sim().failingOnce["SendInput"] = 5; }, 2, {"我在"}},
        {"triple click refused", u"/hello bot", [] { Sim().failingOnce["SendInput"] = 1; }, 1, {}},
        {"copy changed nothing", u"", [] {}, 1, {}},
        {"clipboard unreadable", u"/hello bot", [] { Sim().failingOnce["GetClipboardData"] = 1; }, 1, {}},
        {"probe covered: warned, no gesture", u"/hello bot", [] { Cover({100, 200}); }, 1, {}},
        {"input box covered: warned, no reply", u"/hello bot", [] { Cover({300, 400}); }, 1, {}},
        {"input box covered, free on the next pass: the kept command answered", u"/hello bot",
         [] {
             // The first pass reaches the box about 880 ms in (500 + 200 + 100 + 80) and finds it
             // covered. The second is still in its 500 ms interval at 1200, so the box is free
             // when it acts.
             Cover({300, 400});
             SimAt(1200, [] { Uncover(); });
         },
         2, {"我在"}},
        {"the command again: the box read first, found empty, answered", u"/hello bot", [] {}, 2, {"我在", "我在"}},
        {"Enter that does not send: the box read, nothing evaluated", u"/hello bot",
         [this] { chat->enterSends = false; }, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own desktop and responder state, or calls and held back replies of
        // one row would count in the next.
        SetUp();
        // The bubble is given twice because successive copies take successive texts: a second pass
        // then finds the same command again. No bubble at all makes the copy change nothing.
        ShowChat(c.bubble.empty() ? std::deque<std::u16string>{} : std::deque<std::u16string>{c.bubble, c.bubble});
        // Runs after ShowChat, since the row about Enter changes the chat that ShowChat has just
        // created.
        c.trouble();
        auto console = CaptureConsole();

        for (int pass = 0; pass < c.passes; ++pass) RunPollingPass(settings, state);

        if (!c.sent.empty()) {
            EXPECT_EQ(chat->sentLines, c.sent);
        }
        // Without this a pass that did nothing would satisfy the next check too. Even the covered
        // probe row counts a turn, though it makes no gesture.
        EXPECT_GE(Turns(), 1u);
        ExpectDesktopUsedOnlyInsideTurns();
        EXPECT_EQ(Count(Transcript(*console), turnWarning), 0u);
        TearDown();
    }
}

TEST_F(DesktopTurnTest, PassThatSeesNoBubbleTakesNoTurn) {
    ShowChat({});
    // Black instead of the calibrated #F0F0F0, so the pass ends at the colour sample.
    Sim().pixels[{100, 200}] = 0x00000000;
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    // The full list of calls: creating the mutex or waiting for it would already show here.
    EXPECT_EQ(SimCallNames(), (std::vector<std::string>{"Sleep", "GetDC", "GetPixel", "ReleaseDC"}));
}

TEST_F(DesktopTurnTest, TurnHeldElsewhereIsWaitedForTenSecondsThenThePassIsSkippedWarnedOnceWhileItLasts) {
    ShowChat({u"/hello bot", u"/hello bot"});
    Sim().mutexOwnedElsewhere = true;
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);
    // Each pass waits its 500 ms interval and then the full ten seconds for the turn, 21000 ms for
    // both.
    EXPECT_EQ(Sim().nowMs, 2u * (500 + 10000));
    EXPECT_TRUE(Sim().batches.empty());
    // The wait for the turn leaves no <Sleep> in the transcript; the second pass shows its
    // interval alone because the spell was already warned of.
    EXPECT_EQ(Transcript(*console), "<Sleep 500>" + Err(turnWarning) + "<Sleep 500>");
    EXPECT_TRUE(chat->sentLines.empty());

    // The other instance lets go 3 s into the next wait: this one answers.
    SimAt(Sim().nowMs + 500 + 3000, [] { Sim().mutexOwnedElsewhere = false; });
    RunPollingPass(settings, state);
    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});

    // A new spell is warned again.
    Sim().mutexOwnedElsewhere = true;
    RunPollingPass(settings, state);
    // One warning for the first two passes and one for this pass; the answered pass between them
    // ended the first spell.
    EXPECT_EQ(Count(Transcript(*console), turnWarning), 2u);
    ExpectDesktopUsedOnlyInsideTurns();
}

TEST_F(DesktopTurnTest, HeldBackReplyWaitsForTheTurnToo) {
    ShowChat({u"/hello bot"});
    // The fifth SendInput is the click into the input box, after three clicks and Ctrl+C, so the
    // command is read but its reply cannot be typed.
    Sim().failingOnce["SendInput"] = 5;
    auto console = CaptureConsole();
    RunPollingPass(settings, state);
    ASSERT_EQ(state.heldBackLines, std::vector<std::string>{"我在"});
    const std::size_t batches = Sim().batches.size();
    Sim().mutexOwnedElsewhere = true;
    const std::string before = Transcript(*console);

    RunPollingPass(settings, state);
    EXPECT_EQ(Sim().batches.size(), batches);
    // No copy gesture and no reply, just the interval and the warning.
    EXPECT_EQ(Transcript(*console).substr(before.size()), "<Sleep 500>" + Err(turnWarning));

    Sim().mutexOwnedElsewhere = false;
    RunPollingPass(settings, state);
    // The single bubble went to the first pass's copy, so this is the held back line, sent once.
    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
    ExpectDesktopUsedOnlyInsideTurns();
}

TEST_F(DesktopTurnTest, BubbleGoneWhileWaitingForTheTurnIsNotCopied) {
    ShowChat({u"/hello bot"});
    Sim().mutexOwnedElsewhere = true;
    auto console = CaptureConsole();
    // The pass samples the probe at 500 ms and starts waiting. Two seconds later the bubble
    // disappears and the turn comes free at the same moment, so the colour seen before the wait no
    // longer holds.
    SimAt(500 + 2000, [] {
        Sim().pixels[{100, 200}] = 0x00000000;
        Sim().mutexOwnedElsewhere = false;
    });

    RunPollingPass(settings, state);

    EXPECT_TRUE(Sim().batches.empty());
    // A copy would have taken the bubble's text off the list.
    EXPECT_EQ(chat->bubbles.size(), 1u);
    ExpectDesktopUsedOnlyInsideTurns();
}

TEST_F(DesktopTurnTest, TurnLeftByAnInstanceThatEndedIsFree) {
    ShowChat({u"/hello bot"});
    Sim().mutexOwnedElsewhere = true;
    // Windows hands a mutex whose owner ended without releasing it to the next waiter, reporting
    // it as abandoned; that result has to count as getting the turn.
    Sim().mutexAbandoned = true;
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
    // An answered pass takes about 905 ms, so 2000 leaves room for it but not for the ten second
    // wait.
    EXPECT_LT(Sim().nowMs, 2000u);  // no wait for the turn
}

TEST_F(DesktopTurnTest, WithoutAMutexTheInstanceActsAlone) {
    ShowChat({u"/hello bot"});
    Sim().failing.insert("CreateMutexW");
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    // The check for calls outside turns is left out here, since no turn can be held.
    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
}

TEST(JoinDesktop, SaysWhetherAnotherInstanceRunsAndStaysKnownToLaterOnes) {
    SimReset();
    EXPECT_FALSE(JoinDesktop());
    EXPECT_TRUE(JoinDesktop());  // a second instance, as the mutex sees it
    // The "Local\" prefix keeps the name within one Windows session, so instances in other
    // sessions do not share this turn.
    EXPECT_EQ(Sim().mutexName, "Local\\Tessuvo.DesktopTurn");
    SimReset();
    // Open but not owned: an instance counts as running even while it is not holding the turn.
    Sim().mutexOpenElsewhere = true;
    EXPECT_TRUE(JoinDesktop());
    SimReset();
}
