// Key presses and two-key chords by virtual key.
#include <cstring>
#include <iostream>

#include "desktop/input.h"
#include "input_batches.h"

INPUT KeyRecord(WORD vkCode, DWORD flags) {
    INPUT record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = vkCode;
    record.ki.wScan = 0;
    record.ki.dwFlags = flags;
    record.ki.time = 0;
    record.ki.dwExtraInfo = 0;
    return record;
}

bool InsertKeyPress(WORD vkCode, bool extended) {
    DWORD down = extended ? KEYEVENTF_EXTENDEDKEY : 0;
    INPUT records[2] = {KeyRecord(vkCode, down), KeyRecord(vkCode, down | KEYEVENTF_KEYUP)};
    return InsertBatch(records, 2);
}

void ReportKeyboardInputFailure() {
    std::cout << std::flush;
    std::cerr << "[WARNING]模拟键盘输入失败\n\n" << std::flush;
}

bool SimulateKeyPress(std::uint16_t vkCode, bool extended) {
    const bool inserted = InsertKeyPress(vkCode, extended);
    if (!inserted) ReportKeyboardInputFailure();
    return inserted;
}

bool SimulateHotkey(std::uint16_t vk1, std::uint16_t vk2) {
    INPUT records[4] = {KeyRecord(vk1, 0), KeyRecord(vk2, 0), KeyRecord(vk2, KEYEVENTF_KEYUP),
                        KeyRecord(vk1, KEYEVENTF_KEYUP)};
    const bool inserted = InsertBatch(records, 4);
    if (!inserted) ReportKeyboardInputFailure();
    return inserted;
}
