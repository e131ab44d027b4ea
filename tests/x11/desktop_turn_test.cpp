// The turn that instances on one X server share: one holder at a time, a
// bounded wait, freed by a holder that is killed, and one key per server.
#include "desktop/desktop_turn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "desktop/x11/desktop_key.h"

TEST(DesktopKey, NamesOfOneServerShareAKey) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {
        {":0", ":0"},     {":0.0", ":0"},     {":0.1", ":0"},         {"unix:0", ":0"},
        {":12", ":12"},   {"host:3.0", "host:3"}, {"localhost:10.0", "localhost:10"},
        {"", ":"},        {"nocolon", ":nocolon"},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopKeyOfDisplayName(c.name), c.key) << c.name;
    const std::string longName(300, 'h');
    const std::string key = DesktopKeyOfDisplayName(longName + ":0");
    EXPECT_LE(key.size(), 64u);
    EXPECT_EQ(key, DesktopKeyOfDisplayName(longName + ":0.1"));
    EXPECT_NE(key, DesktopKeyOfDisplayName(longName + ":1"));
}

// Each test on a display name of its own, so that no real instance is met.
class DesktopTurnOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        saved_ = display != nullptr ? display : "";
        setenv("DISPLAY", (":turn-test-" + std::to_string(getpid())).c_str(), 1);
    }
    void TearDown() override { setenv("DISPLAY", saved_.c_str(), 1); }

    // Runs body in a child process that then waits to be killed; -1 when
    // the body ended it (a failure).
    static pid_t Child(void (*body)()) {
        int ready[2];
        if (pipe(ready) != 0) return -1;
        const pid_t child = fork();
        if (child == 0) {
            body();
            const char done = 1;
            if (write(ready[1], &done, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char done = 0;
        const bool reported = read(ready[0], &done, 1) == 1;
        close(ready[0]);
        if (reported || child < 0) return child;
        waitpid(child, nullptr, 0);  // its body failed
        return -1;
    }
    static void Kill(pid_t child) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }

private:
    std::string saved_;
};

TEST_F(DesktopTurnOnX11, OneHolderAtATimeAndABoundedWait) {
    DesktopTurn first = TakeDesktopTurn(0);
    ASSERT_EQ(first.result, TurnResult::taken);
    EXPECT_FALSE(first.waited);

    const auto start = std::chrono::steady_clock::now();
    DesktopTurn second = TakeDesktopTurn(300);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(second.result, TurnResult::busy);
    EXPECT_TRUE(second.waited);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(second.held, 0u);

    GiveBackDesktopTurn(first);
    DesktopTurn third = TakeDesktopTurn(0);
    EXPECT_EQ(third.result, TurnResult::taken);
    GiveBackDesktopTurn(third);
    GiveBackDesktopTurn(second);  // nothing to give back
}

TEST_F(DesktopTurnOnX11, TurnOfAKilledHolderIsFreeAndOtherServersHaveTheirOwn) {
    const pid_t holder = Child([] {
        DesktopTurn turn = TakeDesktopTurn(0);
        if (turn.result != TurnResult::taken) _exit(1);
    });
    ASSERT_GT(holder, 0);
    EXPECT_EQ(TakeDesktopTurn(0).result, TurnResult::busy);

    // Another server's turn is not this one.
    const std::string own = std::getenv("DISPLAY");
    setenv("DISPLAY", (own + "1").c_str(), 1);
    DesktopTurn elsewhere = TakeDesktopTurn(0);
    EXPECT_EQ(elsewhere.result, TurnResult::taken);
    GiveBackDesktopTurn(elsewhere);
    setenv("DISPLAY", own.c_str(), 1);

    Kill(holder);
    DesktopTurn after = TakeDesktopTurn(1000);
    EXPECT_EQ(after.result, TurnResult::taken);
    EXPECT_FALSE(after.waited);
    GiveBackDesktopTurn(after);
}

TEST_F(DesktopTurnOnX11, JoiningSaysWhetherAnotherInstanceRuns) {
    const pid_t first = Child([] {
        if (JoinDesktop()) _exit(1);
    });
    ASSERT_GT(first, 0);
    const pid_t second = Child([] {
        if (!JoinDesktop()) _exit(1);
    });
    ASSERT_GT(second, 0);
    // The first ends: the second, which joined above it, is still seen.
    Kill(first);
    EXPECT_TRUE(JoinDesktop());
    Kill(second);
}
