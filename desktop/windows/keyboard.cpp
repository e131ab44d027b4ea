// Key presses and two-key chords by virtual key.
#include <cstring>

#include "desktop/input.h"
#include "platform.h"

static INPUT keyRecord(WORD vkCode, DWORD flags) {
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

void SimulateKeyPress(std::uint16_t vkCode, bool extended) {
    DWORD down = extended ? KEYEVENTF_EXTENDEDKEY : 0;
    INPUT records[2] = {keyRecord(vkCode, down), keyRecord(vkCode, down | KEYEVENTF_KEYUP)};
    SendInput(2, records, sizeof(INPUT));
}

void SimulateHotkey(std::uint16_t vk1, std::uint16_t vk2) {
    INPUT records[4] = {keyRecord(vk1, 0), keyRecord(vk2, 0), keyRecord(vk2, KEYEVENTF_KEYUP),
                        keyRecord(vk1, KEYEVENTF_KEYUP)};
    SendInput(4, records, sizeof(INPUT));
}
