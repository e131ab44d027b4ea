#pragma once
// The slice of the Windows API that the desktop layer calls, simulated on the
// host: the types, the constants and the functions, each behaving as the
// desktop layer relies on and recording itself for the tests (sim_control.h).
// Written for this project from what the desktop layer expects; nothing here
// comes from a platform header.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#define WINAPI

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using ULONGLONG = std::uint64_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using LSTATUS = LONG;
using ULONG_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using SIZE_T = std::size_t;
using REGSAM = DWORD;
using COLORREF = DWORD;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPCSTR = const char*;
using LPSTR = char*;

// Handles are opaque pointers of distinct types, so a handle of one kind
// cannot be passed where another is expected.
struct SimWindowHandle;
struct SimDeviceContextHandle;
struct SimModuleHandle;
struct SimRegistryKeyHandle;
using HANDLE = void*;
using HGLOBAL = HANDLE;
using HWND = SimWindowHandle*;
using HDC = SimDeviceContextHandle*;
using HMODULE = SimModuleHandle*;
using HKEY = SimRegistryKeyHandle*;
using FARPROC = INT_PTR (*)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct POINT {
    LONG x;
    LONG y;
};

struct MOUSEINPUT {
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct KEYBDINPUT {
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct HARDWAREINPUT {
    DWORD uMsg;
    WORD wParamL;
    WORD wParamH;
};

struct INPUT {
    DWORD type;
    union {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
        HARDWAREINPUT hi;
    };
};

constexpr DWORD INPUT_MOUSE = 0;
constexpr DWORD INPUT_KEYBOARD = 1;
constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;
constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_UNICODE = 0x0004;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_END = 0x23;

constexpr int LOGPIXELSX = 88;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline BYTE GetRValue(COLORREF rgb) { return static_cast<BYTE>(rgb & 0xFF); }
inline BYTE GetGValue(COLORREF rgb) { return static_cast<BYTE>((rgb >> 8) & 0xFF); }
inline BYTE GetBValue(COLORREF rgb) { return static_cast<BYTE>((rgb >> 16) & 0xFF); }

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;

constexpr UINT CP_UTF8 = 65001;

constexpr UINT GA_ROOT = 2;

// Processes, their tokens and the integrity level in a token. A SID is opaque
// to its users: they reach its sub-authorities through the two functions.
struct SimSid;
using PSID = SimSid*;
struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};
struct TOKEN_MANDATORY_LABEL {
    SID_AND_ATTRIBUTES Label;
};
enum TOKEN_INFORMATION_CLASS { TokenIntegrityLevel = 25 };
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD SECURITY_MANDATORY_LOW_RID = 0x1000;
constexpr DWORD SECURITY_MANDATORY_MEDIUM_RID = 0x2000;
constexpr DWORD SECURITY_MANDATORY_HIGH_RID = 0x3000;
constexpr DWORD SECURITY_MANDATORY_SYSTEM_RID = 0x4000;

// The console's input mode.
constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD ENABLE_PROCESSED_INPUT = 0x0001;
constexpr DWORD ENABLE_LINE_INPUT = 0x0002;
constexpr DWORD ENABLE_ECHO_INPUT = 0x0004;
constexpr DWORD ENABLE_MOUSE_INPUT = 0x0010;
constexpr DWORD ENABLE_INSERT_MODE = 0x0020;
constexpr DWORD ENABLE_QUICK_EDIT_MODE = 0x0040;
constexpr DWORD ENABLE_EXTENDED_FLAGS = 0x0080;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr REGSAM KEY_READ = 0x20019;
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u));

// user32
UINT SendInput(UINT count, INPUT* inputs, int size);
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT* point);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HWND GetDesktopWindow();
BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard();
HANDLE GetClipboardData(UINT format);
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL CloseClipboard();
DWORD GetClipboardSequenceNumber();
HWND WindowFromPoint(POINT point);
HWND GetAncestor(HWND window, UINT flags);
HWND GetForegroundWindow();
// The double-click time in milliseconds; a query, not recorded.
UINT GetDoubleClickTime();
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// gdi32
int GetDeviceCaps(HDC dc, int index);
COLORREF GetPixel(HDC dc, int x, int y);

// advapi32
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* dataSize);
LSTATUS RegCloseKey(HKEY key);
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD length, DWORD* returnLength);
BYTE* GetSidSubAuthorityCount(PSID sid);
DWORD* GetSidSubAuthority(PSID sid, DWORD index);

// kernel32
HMODULE LoadLibraryW(LPCWSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR output,
                        int outputSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR output,
                        int outputSize, LPCSTR defaultChar, BOOL* usedDefaultChar);
void Sleep(DWORD milliseconds);
DWORD GetLastError();
HANDLE GetCurrentProcess();
HANDLE OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
BOOL CloseHandle(HANDLE handle);
// Named mutexes (one name at a time is simulated; see sim_control.h).
HANDLE CreateMutexW(const void* attributes, BOOL initialOwner, LPCWSTR name);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
BOOL ReleaseMutex(HANDLE mutex);
HANDLE GetStdHandle(DWORD which);
BOOL GetConsoleMode(HANDLE console, DWORD* mode);
BOOL SetConsoleMode(HANDLE console, DWORD mode);
// The virtual clock; a query, not recorded.
ULONGLONG GetTickCount64();

// C runtime: the pipe functions under their Windows names (the host's popen
// and pclose underneath, the exit code instead of the wait status) and the
// command interpreter call, which is recorded and never run.
std::FILE* _popen(const char* command, const char* mode);
int _pclose(std::FILE* pipe);
int RunSystemCommand(const char* command);
// The C runtime's malloc and free: a null result instead of an exception when
// memory runs out (recorded as "malloc" and "free").
void* AllocateBuffer(std::size_t bytes);
void FreeBuffer(void* buffer);
