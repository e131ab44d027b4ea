/*
 * Lists the directory first and only then reads and deletes, so the deletions cannot disturb the
 * running search, and the sorted names set the order of delivery.
 */
#include "inbox.h"

#include <windows.h>

#include <algorithm>

static bool readWholeFile(const std::wstring& path, std::string& contents) {
    // Without FILE_SHARE_WRITE the open fails while another handle can still write to the file.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    contents.clear();
    char buffer[4096];
    DWORD read = 0;
    bool ok = true;
    // At the end of the file ReadFile succeeds with zero bytes, on an error it returns FALSE; ok
    // keeps the two apart.
    while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) {
        contents.append(buffer, read);
    }
    CloseHandle(file);
    return ok;
}

std::vector<std::string> takeInboxMessages(const std::wstring& directory) {
    std::vector<std::string> messages;
    if (directory.empty()) return messages;
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((directory + L"\\*.msg").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return messages;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Names compare by code unit, so 10.msg comes before 9.msg unless the numbers have leading
    // zeros.
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names) {
        const std::wstring path = directory + L"\\" + name;
        std::string contents;
        if (!readWholeFile(path, contents)) continue;  // tried again on the next poll
        DeleteFileW(path.c_str());
        messages.push_back(contents);
    }
    return messages;
}
