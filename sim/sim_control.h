#pragma once
// Test control of the simulated Windows desktop: what the simulated platform
// functions answer, which of them fail, what they were called with, which
// resources are still held, and a virtual clock that Sleep advances.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "windows_sim.h"

// One platform call, in call order. arguments is the call's arguments as
// comma-separated decimal numbers or text, e.g. "332,200" for SetCursorPos,
// "1000" for Sleep, "pause" for system.
struct SimCall {
    std::string name;
    std::string arguments;
};

// One SendInput call: its records, the size argument, the virtual time, and
// how many of the records the platform inserted (the first ones).
struct SimInputBatch {
    std::vector<INPUT> records;
    int recordSize = 0;
    std::uint64_t atMs = 0;
    std::size_t inserted = 0;
    // One per inserted record: the top-level window it reached (a mouse record
    // the one under the cursor, a key record the foreground one; 0: none).
    std::vector<std::uintptr_t> reached;
};

// A top-level window: its handle value and the rectangle it covers in cursor
// coordinates (right and bottom excluded).
struct SimTopLevelWindow {
    std::uintptr_t handle = 0;
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct SimState {
    // --- Answers -----------------------------------------------------------
    POINT cursor{0, 0};                      // GetCursorPos answers this; SetCursorPos sets it
    bool user32Loads = true;                 // LoadLibraryW("user32.dll")
    bool getDpiForWindowExported = false;    // GetProcAddress(..., "GetDpiForWindow")
    UINT getDpiForWindowValue = 0;           // what GetDpiForWindow returns
    int logPixelsX = 96;                     // GetDeviceCaps(LOGPIXELSX)
    bool displayKeyExists = false;           // HKCU\Control Panel\Desktop\WindowMetrics
    std::optional<std::vector<BYTE>> appliedDpi;  // raw data of "AppliedDPI"; nullopt: no value
    std::map<std::pair<int, int>, COLORREF> pixels;  // GetPixel per point
    COLORREF otherPixels = 0x00FFFFFF;       // GetPixel anywhere else
    // Clipboard content per format: the raw bytes of each global block
    // (a text normally ends with its terminator; tests may leave it out).
    std::map<UINT, std::vector<std::uint8_t>> clipboard;
    // GetClipboardSequenceNumber; EmptyClipboard, SetClipboardData and the
    // clipboard helpers below advance it, as every change of content does.
    DWORD clipboardSequence = 1;
    // Top-level windows, topmost first: WindowFromPoint answers the first that
    // contains the point, null where none does.
    std::vector<SimTopLevelWindow> windows;
    // GetForegroundWindow; a left button press on a window makes it the
    // foreground window, as a click activates a window.
    std::uintptr_t foregroundWindow = 0;
    // GetDoubleClickTime: two clicks at one place within it make a double click.
    UINT doubleClickTime = 500;
    // The process behind each window (GetWindowThreadProcessId answers 0 for
    // any other), and the integrity level of each process's token (a
    // SECURITY_MANDATORY_*_RID). OpenProcess of a process not listed here, or
    // listed in processesDenied, fails with ERROR_ACCESS_DENIED.
    std::map<std::uintptr_t, DWORD> windowProcesses;
    std::map<DWORD, DWORD> processIntegrity;
    std::set<DWORD> processesDenied;
    DWORD ownIntegrity = SECURITY_MANDATORY_MEDIUM_RID;  // this program's token
    // The console input mode; nullopt: standard input is no console (a pipe).
    std::optional<DWORD> consoleInputMode;

    // Names of platform functions that fail from now on, e.g. "OpenClipboard",
    // "EmptyClipboard", "GlobalAlloc", "GlobalLock", "SetClipboardData",
    // "GetClipboardData", "GetDC", "GetCursorPos", "SetCursorPos",
    // "SendInput" (inserts no record), "malloc", "LoadLibraryW",
    // "RegOpenKeyExW", "RegQueryValueExW", "_popen", "WindowFromPoint" and
    // "GetForegroundWindow" (null), "GetClipboardSequenceNumber" (0),
    // "OpenProcessToken", "GetTokenInformation" and "SetConsoleMode"
    // (ERROR_ACCESS_DENIED). GetPixel fails by
    // answering CLR_INVALID: put that value in pixels/otherPixels.
    std::set<std::string> failing;
    // One failure at a chosen step: the named function fails on its Nth call
    // from now (1 is the next call), once; then the entry is gone.
    std::map<std::string, unsigned> failingOnce;
    // A SendInput that succeeds inserts at most this many records of a batch.
    std::optional<UINT> sendInputInsertsAtMost;
    // Another program holds the clipboard open: OpenClipboard fails, and so
    // does every other program's copy (see the simulated chat window).
    bool clipboardHeldElsewhere = false;

    // The named mutex that instances on one desktop share: another instance
    // has it open (CreateMutexW then says ERROR_ALREADY_EXISTS), owns it (a
    // wait gets it only when a SimAt action clears this during the wait), or
    // ended while owning it (the next wait gets it, WAIT_ABANDONED).
    bool mutexOpenElsewhere = false;
    bool mutexOwnedElsewhere = false;
    bool mutexAbandoned = false;
    std::string mutexName;                   // the name of the last CreateMutexW

    // --- Hooks -------------------------------------------------------------
    // Runs after every SendInput batch is recorded, with the records that were
    // inserted (e.g. a chat client that copies its selection on Ctrl+C).
    std::function<void(const std::vector<INPUT>& records)> onSendInput;
    // Runs for every GetPixel on a held context; a colour it gives replaces the
    // scripted one (e.g. a chat client's highlight of the row under the cursor).
    std::function<std::optional<COLORREF>(int x, int y)> onGetPixel;
    // Runs for every system("pause"): the operator's key press.
    std::function<void()> onKeyWait;

    // --- Observations ------------------------------------------------------
    std::vector<SimCall> calls;
    std::vector<SimInputBatch> batches;
    std::uint64_t nowMs = 0;                 // virtual clock, advanced by Sleep only

    // --- Resources held now ------------------------------------------------
    int openDeviceContexts = 0;
    bool clipboardOpen = false;
    int lockedBlocks = 0;                    // GlobalLock minus GlobalUnlock
    int loadedModules = 0;
    int openRegistryKeys = 0;
    int liveBlocksNotOnClipboard = 0;        // allocated, not freed, not handed over
    int openPipes = 0;                       // _popen minus _pclose
    int heapBuffers = 0;                     // AllocateBuffer minus FreeBuffer
    int mutexHandles = 0;                    // CreateMutexW minus CloseHandle of them
    int mutexOwnership = 0;                  // waits that got the mutex minus ReleaseMutex
    int kernelHandles = 0;                   // process and token handles not closed
    DWORD lastError = 0;                     // GetLastError

    // Misuse of the simulated API by the code under test (a release of
    // something never taken, a read past a block's end, ...). SimLeakReport
    // lists them, so every test that checks it fails on them.
    std::vector<std::string> errors;
};

// The one simulated desktop of the process.
SimState& Sim();
// Back to a fresh desktop: default answers, no failures, empty logs, clock 0.
void SimReset();
// Runs action when the virtual clock reaches atMs (during a Sleep that passes it).
void SimAt(std::uint64_t atMs, std::function<void()> action);
// Empty when no resource is held; otherwise says which are.
std::string SimLeakReport();
// Names of the recorded calls, in order (convenient for sequence assertions).
std::vector<std::string> SimCallNames();

// Clipboard helpers: put or read a text in the given format with its terminator.
void SimSetClipboardUnicode(const std::u16string& text);
void SimSetClipboardAnsi(const std::string& bytes);
std::optional<std::u16string> SimClipboardUnicode();  // up to the first NUL

// UTF-16 to UTF-8 as the simulated WideCharToMultiByte converts it: surrogate
// pairs combine, a lone surrogate becomes U+FFFD.
std::string SimUtf8(std::u16string_view text);
