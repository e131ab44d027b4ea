// Simulated module loading: "user32.dll" loads unless told otherwise, and
// exports GetDpiForWindow only when the test says so.
#include "sim_internal.h"

static UINT simulatedGetDpiForWindow(HWND window) {
    SimRecord("GetDpiForWindow", SimHandleText(window));
    // Checks that some module is still loaded, not which one, because the function pointer carries
    // no handle.
    if (SimPrivate().modules.empty()) SimError("GetDpiForWindow called after its module was released");
    return Sim().getDpiForWindowValue;
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
    std::string name = SimUtf8(fileName);
    SimRecord("LoadLibraryW", name);
    // The comparison is exact, so a name in other letter case or with a path gives null. None of
    // these refusals counts as misuse.
    if (SimFails("LoadLibraryW") || !Sim().user32Loads || name != "user32.dll") return nullptr;
    // Each load gets its own handle, so two loads need two FreeLibrary calls.
    std::uintptr_t handle = SimNewHandle();
    SimPrivate().modules.insert(handle);
    ++Sim().loadedModules;
    return reinterpret_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    std::string name = procName != nullptr ? procName : "";
    SimRecord("GetProcAddress", SimHandleText(module) + "," + name);
    // A bad handle is misuse and gets reported, whereas a missing export below is an ordinary null
    // that the caller must handle.
    if (SimPrivate().modules.count(reinterpret_cast<std::uintptr_t>(module)) == 0) {
        SimError("GetProcAddress on a module that is not loaded");
        return nullptr;
    }
    if (SimFails("GetProcAddress") || name != "GetDpiForWindow" || !Sim().getDpiForWindowExported) {
        return nullptr;
    }
    // void (*)() is the neutral function pointer type between the two.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&simulatedGetDpiForWindow));
}

BOOL FreeLibrary(HMODULE module) {
    SimRecord("FreeLibrary", SimHandleText(module));
    // The erase both checks and releases, so freeing the same handle twice is reported and
    // loadedModules drops only once.
    if (SimPrivate().modules.erase(reinterpret_cast<std::uintptr_t>(module)) == 0) {
        SimError("FreeLibrary of a module that is not loaded");
        return FALSE;
    }
    --Sim().loadedModules;
    return TRUE;
}
