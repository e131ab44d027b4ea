// Simulated processes behind windows, their tokens and the integrity level a
// token carries, with the handles counted so that a test sees any left open.
#include <cstring>

#include "sim_internal.h"

// Our stand-in for a mandatory-label SID: its one sub-authority is the level.
struct SimSid {
    // Has to match the size of the array below, since GetSidSubAuthority checks its index against
    // it.
    BYTE subAuthorityCount = 1;
    DWORD subAuthority[1] = {0};
};

// GetCurrentProcess's pseudo-handle, which needs no closing.
static const std::uintptr_t currentProcess = static_cast<std::uintptr_t>(-1);

static std::uintptr_t handleValue(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Sets the last error and yields FALSE, so that a failing function can do both in one return
// statement. OpenProcess uses it for the error alone, because it has to return a null handle.
static BOOL failWith(DWORD error) {
    Sim().lastError = error;
    return FALSE;
}

DWORD GetLastError() { return Sim().lastError; }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(currentProcess); }

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    SimRecord("GetWindowThreadProcessId", SimHandleText(window));
    const auto found = Sim().windowProcesses.find(reinterpret_cast<std::uintptr_t>(window));
    // Process id 0 means that the window is not scripted. It is still written through the pointer,
    // and it turns the returned thread id into 0, where a window with a process gets 1.
    const DWORD process = found == Sim().windowProcesses.end() ? 0 : found->second;
    if (processId != nullptr) *processId = process;
    return process != 0 ? 1 : 0;
}

HANDLE OpenProcess(DWORD access, BOOL, DWORD processId) {
    SimRecord("OpenProcess", std::to_string(access) + "," + std::to_string(processId));
    // A process exists here only if it has a scripted integrity level. An unknown id and a denied
    // one give the same error.
    if (Sim().processIntegrity.count(processId) == 0 || Sim().processesDenied.count(processId) != 0) {
        failWith(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::uintptr_t handle = SimNewHandle();
    SimPrivate().processHandles[handle] = processId;
    ++Sim().kernelHandles;
    return reinterpret_cast<HANDLE>(handle);
}

BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
    const bool current = handleValue(process) == currentProcess;
    SimRecord("OpenProcessToken", (current ? std::string("current") : SimHandleText(process)) + "," +
                                      std::to_string(access));
    // Id 0 marks the current process; GetTokenInformation later reads it as a request for
    // ownIntegrity.
    DWORD processId = 0;
    if (!current) {
        const auto found = SimPrivate().processHandles.find(handleValue(process));
        if (found == SimPrivate().processHandles.end()) {
            SimError("OpenProcessToken on a process handle that is not open");
            return failWith(ERROR_INVALID_HANDLE);
        }
        processId = found->second;
    }
    // Comes after the handle check, so that a bad handle is noted as misuse even while a failure
    // is scripted.
    if (SimFails("OpenProcessToken")) return failWith(ERROR_ACCESS_DENIED);
    const std::uintptr_t handle = SimNewHandle();
    SimPrivate().tokenHandles[handle] = processId;
    // Process and token handles share this one counter, and CloseHandle lowers it for either kind.
    ++Sim().kernelHandles;
    *token = reinterpret_cast<HANDLE>(handle);
    return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information, DWORD length,
                         DWORD* returnLength) {
    SimRecord("GetTokenInformation", SimHandleText(token) + "," + std::to_string(informationClass) + "," +
                                         std::to_string(length));
    const auto found = SimPrivate().tokenHandles.find(handleValue(token));
    if (found == SimPrivate().tokenHandles.end()) {
        SimError("GetTokenInformation on a token that is not open");
        return failWith(ERROR_INVALID_HANDLE);
    }
    if (informationClass != TokenIntegrityLevel) SimError("GetTokenInformation of another class");
    if (SimFails("GetTokenInformation")) return failWith(ERROR_ACCESS_DENIED);
    // The label and, behind it, the SID it points to: one block, as the platform gives it.
    const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_MANDATORY_LABEL) + sizeof(SimSid));
    // Written before the size check, so that a first call with a null buffer fails but learns the
    // size, and a second call can pass a block that large.
    if (returnLength != nullptr) *returnLength = needed;
    if (information == nullptr || length < needed) return failWith(ERROR_INSUFFICIENT_BUFFER);
    const DWORD process = found->second;
    SimSid sid;
    sid.subAuthority[0] = process == 0 ? Sim().ownIntegrity : Sim().processIntegrity[process];
    auto* bytes = static_cast<std::uint8_t*>(information);
    std::memcpy(bytes + sizeof(TOKEN_MANDATORY_LABEL), &sid, sizeof sid);
    TOKEN_MANDATORY_LABEL label{};
    // The label points into the caller's own buffer, right behind itself, so the SID can be used
    // only as long as that buffer lives.
    label.Label.Sid = reinterpret_cast<PSID>(bytes + sizeof(TOKEN_MANDATORY_LABEL));
    std::memcpy(bytes, &label, sizeof label);
    return TRUE;
}

BYTE* GetSidSubAuthorityCount(PSID sid) { return &sid->subAuthorityCount; }

DWORD* GetSidSubAuthority(PSID sid, DWORD index) {
    if (index >= sid->subAuthorityCount) SimError("GetSidSubAuthority past the SID's sub-authorities");
    return &sid->subAuthority[0];
}

BOOL CloseHandle(HANDLE handle) {
    SimRecord("CloseHandle", SimHandleText(handle));
    // Mutex handles are tried first because they have a counter of their own. The number of erased
    // entries tells whether the handle was open, so the lookup and the removal are one step.
    if (SimPrivate().mutexHandles.erase(handleValue(handle)) != 0) {
        --Sim().mutexHandles;
        return TRUE;
    }
    // The token set is searched only if the process set held no such handle. A second close of the
    // same handle also ends up here, as the first one removed its value.
    if (SimPrivate().processHandles.erase(handleValue(handle)) == 0 &&
        SimPrivate().tokenHandles.erase(handleValue(handle)) == 0) {
        SimError("CloseHandle of a handle that is not open");
        return failWith(ERROR_INVALID_HANDLE);
    }
    --Sim().kernelHandles;
    return TRUE;
}
