#include "polling_cycle.h"
#include "startup_dialogue.h"

int main() {
    const std::optional<CalibrationSettings> settings = RunStartupDialogue();
    if (!settings) {
        return startupFailureExitStatus;
    }
    RunPollingCycle(*settings);
}
