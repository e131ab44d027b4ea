#pragma once
// The recorded calls that came while this program did not hold the desktop
// turn (the simulated named mutex).
#include <set>
#include <string>
#include <vector>

#include "sim/sim_control.h"

// The names of the recorded calls among names made while no turn was held.
inline std::vector<std::string> CallsOutsideTheTurn(const std::set<std::string>& names) {
    int owned = 0;
    std::vector<std::string> outside;
    for (const SimCall& call : Sim().calls) {
        if (call.name == "WaitForSingleObject" &&
            (call.arguments.ends_with(",got") || call.arguments.ends_with(",abandoned"))) {
            ++owned;
        } else if (call.name == "ReleaseMutex") {
            --owned;
        } else if (owned <= 0 && names.count(call.name) != 0) {
            outside.push_back(call.name);
        }
    }
    return outside;
}
