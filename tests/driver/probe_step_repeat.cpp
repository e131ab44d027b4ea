/*
 * Runs the whole start-up dialogue on the simulated desktop with a first colour read that fails,
 * and checks that the probe step is printed twice around a single refusal. The caller supplies the
 * refusal line and the desktop; the faults and pointer moves are scripted here by simulated time,
 * so they depend on the 10 s and 3 s countdowns.
 */
#include "probe_step_repeat.h"

#include <gtest/gtest.h>

#include <optional>

#include "console_transcript.h"
#include "driver/startup_dialogue.h"
#include "sim/sim_control.h"

std::string CountDownLines(int seconds) {
    std::string lines;
    for (int value = seconds; value >= 1; --value) {
        lines += "[INFO]倒计时：" + std::to_string(value) + "\n<Sleep 1000>";
    }
    return lines + "\n";
}

void CheckTheProbeStepRepeatsAfter(const std::string& refusedLine, const std::function<void()>& freshDesktop) {
    const std::string probeStep = "[INFO]10s后将记录鼠标位置\n" + CountDownLines(10) +
                                  "[INFO]鼠标位置已记录\n\n"
                                  "[INFO]请不要移动页面 3s后将记录位置颜色\n" +
                                  CountDownLines(3);
    struct Case {
        const char* name;
        std::function<void()> unreadable;  // the first colour read fails this way
    };
    const Case cases[] = {
        {"#INVALID", [] { Sim().pixels[{50, 60}] = CLR_INVALID; }},
        {"#ERROR",
         [] {
             // The colour is read at 13150 ms: 10 s and 3 s of countdown, then 150 ms with the
             // pointer moved aside. GetDC fails around that moment and works again long before the
             // second read at about 26300.
             SimAt(12900, [] { Sim().failing.insert("GetDC"); });
             SimAt(13200, [] { Sim().failing.erase("GetDC"); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the pointer, pixels and timed events are set, as it would wipe them.
        freshDesktop();
        Sim().cursor = {50, 60};
        c.unreadable();
        // The operator places the pointer again during the repeated countdown.
        SimAt(15000, [] { Sim().cursor = {70, 80}; });
        Sim().pixels[{70, 80}] = 0x00F0F0F0;
        auto console = CaptureConsole("1000\n");

        const std::optional<CalibrationSettings> settings = RunStartupDialogue();

        const std::string transcript = Transcript(*console);
        const std::string twice = probeStep + "<SetCursorPos 100,0><Sleep 150><SetCursorPos 50,60>" + refusedLine +
                                  probeStep + "<SetCursorPos 100,0><Sleep 150><SetCursorPos 70,80>" +
                                  "[INFO]位置颜色已记录\n\n";
        // Searched for as one block, so the rest of the dialogue may change without breaking this
        // check.
        EXPECT_NE(transcript.find(twice), std::string::npos) << transcript;
        // The refusal is all that standard error shows.
        EXPECT_EQ(transcript.find("<err>"), transcript.find(refusedLine)) << transcript;
        EXPECT_EQ(transcript.find("<err>", transcript.find(refusedLine) + 1), std::string::npos) << transcript;
        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->messageCoord, (Coord{70, 80}));
        EXPECT_EQ(settings->messageCoordColor, "#F0F0F0");
    }
}
