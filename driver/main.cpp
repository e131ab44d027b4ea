/*
 * Joins the desktop, runs the start-up dialogue, then polls for ever if it yielded settings.
 */
#include "desktop/desktop_turn.h"
#include "polling_cycle.h"
#include "startup_dialogue.h"

int main() {
    const std::optional<CalibrationSettings> settings = RunStartupDialogue(JoinDesktop());
    if (!settings) {
        return startupFailureExitStatus;
    }
    RunPollingCycle(*settings);
}
