// The integrity level of the process behind a window, against this program's
// own. SendInput reports no input that the system drops for a window of a
// higher level (neither its result nor GetLastError shows it), so calibration
// asks beforehand.
#include <cstdint>

#include "desktop/display_scale.h"
#include "desktop/window.h"
#include "platform.h"

// Closes a process or token handle on every path.
struct HandleGuard {
    HANDLE handle = nullptr;
    HandleGuard() = default;
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;
    ~HandleGuard() {
        if (handle != nullptr) CloseHandle(handle);
    }
};

enum class LevelRead { read, denied, unknown };

static LevelRead outcomeOfFailure() {
    return GetLastError() == ERROR_ACCESS_DENIED ? LevelRead::denied : LevelRead::unknown;
}

// The mandatory label's last sub-authority: SECURITY_MANDATORY_LOW_RID and up.
static LevelRead readIntegrityLevel(HANDLE process, DWORD& level) {
    HandleGuard token;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token.handle)) {
        token.handle = nullptr;
        return outcomeOfFailure();
    }
    DWORD size = 0;
    GetTokenInformation(token.handle, TokenIntegrityLevel, nullptr, 0, &size);
    if (size < sizeof(TOKEN_MANDATORY_LABEL)) return outcomeOfFailure();
    void* buffer = AllocateBuffer(size);
    if (buffer == nullptr) return LevelRead::unknown;
    LevelRead outcome = LevelRead::unknown;
    if (GetTokenInformation(token.handle, TokenIntegrityLevel, buffer, size, &size)) {
        PSID sid = static_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
        const BYTE count = *GetSidSubAuthorityCount(sid);
        if (count > 0) {
            level = *GetSidSubAuthority(sid, static_cast<DWORD>(count - 1));
            outcome = LevelRead::read;
        }
    } else {
        outcome = outcomeOfFailure();
    }
    FreeBuffer(buffer);
    return outcome;
}

bool WindowRunsAtHigherIntegrity(Coord point) {
    // Cursor coordinates, converted as MoveMouseTo converts them.
    HWND under = WindowFromPoint(POINT{lx(point.x), ly(point.y)});
    if (under == nullptr) return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(GetAncestor(under, GA_ROOT), &processId);
    if (processId == 0) return false;
    HandleGuard process;
    process.handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    // Even the limited query is refused only by a process above this one.
    if (process.handle == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD theirs = 0;
    const LevelRead read = readIntegrityLevel(process.handle, theirs);
    if (read != LevelRead::read) return read == LevelRead::denied;
    DWORD ours = 0;
    if (readIntegrityLevel(GetCurrentProcess(), ours) != LevelRead::read) return false;
    return theirs > ours;
}
