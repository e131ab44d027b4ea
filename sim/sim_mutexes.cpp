// The named mutex that instances on one desktop share, with its handles and
// its ownership counted, and waits that pass on the virtual clock.
#include <algorithm>

#include "sim_internal.h"

// Simulates one named mutex through counters and flags in the shared state, while the private
// state holds the set of open handle values. Creating it adds a handle and reports whether the
// mutex already existed. Waiting and releasing accept only handles from that set and move the
// ownership count up and down. Instead of blocking, a wait runs scheduled events and moves the
// virtual clock until the mutex is free or the deadline is reached.
static std::uintptr_t handleValue(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

HANDLE CreateMutexW(const void*, BOOL initialOwner, LPCWSTR name) {
    const std::string text = name != nullptr ? SimUtf8(name) : std::string();
    SimRecord("CreateMutexW", std::to_string(initialOwner) + "," + text);
    if (SimFails("CreateMutexW")) {
        Sim().lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // Read before the handle count goes up below, or the first creation would also report
    // ERROR_ALREADY_EXISTS.
    const bool exists = Sim().mutexOpenElsewhere || Sim().mutexHandles > 0;
    if (!Sim().mutexName.empty() && Sim().mutexName != text) SimError("CreateMutexW of a second name");
    Sim().mutexName = text;
    const std::uintptr_t handle = SimNewHandle();
    SimPrivate().mutexHandles.insert(handle);
    ++Sim().mutexHandles;
    Sim().lastError = exists ? ERROR_ALREADY_EXISTS : 0;
    return reinterpret_cast<HANDLE>(handle);
}

// Recorded when it returns, with what it got: "got", "abandoned", "timeout"
// or "failed".
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    const std::string arguments = SimHandleText(handle) + "," + std::to_string(milliseconds) + ",";
    if (SimPrivate().mutexHandles.count(handleValue(handle)) == 0) {
        SimError("WaitForSingleObject on a handle that is not an open mutex");
        SimRecord("WaitForSingleObject", arguments + "failed");
        return WAIT_FAILED;
    }
    if (SimFails("WaitForSingleObject")) {
        SimRecord("WaitForSingleObject", arguments + "failed");
        return WAIT_FAILED;
    }
    SimState& s = Sim();
    // An abandoned mutex is granted at once, whatever the timeout, and the flag is cleared so that
    // the next wait takes the ordinary path.
    if (s.mutexAbandoned) {
        s.mutexAbandoned = false;
        s.mutexOwnedElsewhere = false;
        ++s.mutexOwnership;
        SimRecord("WaitForSingleObject", arguments + "abandoned");
        return WAIT_ABANDONED;
    }
    // Time passes as in Sleep, until the other owner lets go or the wait ends.
    const std::uint64_t target = s.nowMs + milliseconds;
    auto& events = SimPrivate().events;
    // Events due up to and including the deadline run in time order, each taken out of the queue
    // before its action runs. With the clock at 1000 and a wait of 500, an event at 1500 still
    // runs and one at 1501 stays queued.
    while (s.mutexOwnedElsewhere && !events.empty() && events.begin()->first <= target) {
        auto event = events.extract(events.begin());
        // An overdue event must not turn the clock back.
        s.nowMs = std::max(s.nowMs, event.key());
        event.mapped()();
    }
    if (s.mutexOwnedElsewhere) {
        s.nowMs = std::max(s.nowMs, target);
        SimRecord("WaitForSingleObject", arguments + "timeout");
        return WAIT_TIMEOUT;
    }
    ++s.mutexOwnership;
    SimRecord("WaitForSingleObject", arguments + "got");
    return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE mutex) {
    SimRecord("ReleaseMutex", SimHandleText(mutex));
    if (SimPrivate().mutexHandles.count(handleValue(mutex)) == 0 || Sim().mutexOwnership == 0) {
        SimError("ReleaseMutex of a mutex that is not owned");
        Sim().lastError = ERROR_NOT_OWNER;
        return FALSE;
    }
    --Sim().mutexOwnership;
    return TRUE;
}
