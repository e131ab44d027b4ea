#pragma once
// What the input operations share: key records, the insertion of one batch,
// and the warning for keyboard input that the platform refused.
#include "platform.h"

// Sends one batch; true when the platform inserted every record of it.
inline bool InsertBatch(INPUT* records, UINT count) {
    return SendInput(count, records, sizeof(INPUT)) == count;
}

INPUT KeyRecord(WORD vkCode, DWORD flags);
// One key press (down, up) as one batch; true when fully inserted.
bool InsertKeyPress(WORD vkCode, bool extended);
// "[WARNING]模拟键盘输入失败" on standard error: one per refused operation.
void ReportKeyboardInputFailure();
