// The virtual clock (Sleep), the command interpreter call and the pipes.
#include <algorithm>
#include <sys/wait.h>

#include "sim_internal.h"

void Sleep(DWORD milliseconds) {
    SimRecord("Sleep", std::to_string(milliseconds));
    std::uint64_t target = Sim().nowMs + milliseconds;
    auto& events = SimPrivate().events;
    // The first event is looked up anew each round, so an action that schedules another one before
    // target gets it run in this same Sleep. Sleep(1000) at 500 runs an event set for 700 with the
    // clock at 700, then ends at 1500.
    while (!events.empty() && events.begin()->first <= target) {
        // Taken out before it runs, so an action that sleeps itself cannot start it again.
        auto event = events.extract(events.begin());
        Sim().nowMs = std::max(Sim().nowMs, event.key());
        event.mapped()();
    }
    // A nested Sleep may have passed target already; the clock never goes back.
    Sim().nowMs = std::max(Sim().nowMs, target);
}

ULONGLONG GetTickCount64() { return Sim().nowMs; }

int RunSystemCommand(const char* command) {
    std::string text = command != nullptr ? command : "";
    SimRecord("system", text);
    if (text == "pause" && Sim().onKeyWait) {
        auto hook = Sim().onKeyWait;
        hook();
    }
    return 0;
}

std::FILE* _popen(const char* command, const char* mode) {
    SimRecord("_popen", std::string(command != nullptr ? command : "") + "," + (mode != nullptr ? mode : ""));
    if (SimFails("_popen") || command == nullptr || mode == nullptr) return nullptr;
    std::FILE* pipe = popen(command, mode);
    if (pipe != nullptr) {
        SimPrivate().pipes.insert(pipe);
        ++Sim().openPipes;
    }
    return pipe;
}

int _pclose(std::FILE* pipe) {
    SimRecord("_pclose", "");
    // An unknown pipe is stopped here and does not reach pclose.
    if (SimPrivate().pipes.erase(pipe) == 0) {
        SimError("_pclose of a pipe that is not open");
        return -1;
    }
    --Sim().openPipes;
    int status = pclose(pipe);
    // A child ended by a signal has no exit code and gives -1.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
