// The cursor and the left mouse button.
#include <cstring>
#include <iostream>

#include "desktop/display_scale.h"
#include "desktop/input.h"
#include "platform.h"

static INPUT mouseRecord(DWORD flags) {
    INPUT record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_MOUSE;
    record.mi.dwFlags = flags;
    return record;
}

void MoveMouseTo(int x, int y) {
    int cursorY = ly(y);
    int cursorX = lx(x);
    SetCursorPos(cursorX, cursorY);
    std::cout << "[INFO]模拟鼠标移动成功\n\n" << std::flush;
}

void SimulateMouseClick() {
    INPUT records[2] = {mouseRecord(MOUSEEVENTF_LEFTDOWN), mouseRecord(MOUSEEVENTF_LEFTUP)};
    SendInput(2, records, sizeof(INPUT));
    std::cout << "[INFO]模拟点击成功\n\n" << std::flush;
}

void MouseLeftDown() {
    INPUT record = mouseRecord(MOUSEEVENTF_LEFTDOWN);
    SendInput(1, &record, sizeof(INPUT));
    std::cout << "[INFO]模拟鼠标按下成功\n\n" << std::flush;
}

void MouseLeftUp() {
    INPUT record = mouseRecord(MOUSEEVENTF_LEFTUP);
    SendInput(1, &record, sizeof(INPUT));
    std::cout << "[INFO]模拟鼠标抬起成功\n\n" << std::flush;
}

Coord GetCurrentMouseCoord() {
    // Zeroed first, so a failed read gives (0, 0) rather than stack garbage.
    POINT point{0, 0};
    GetCursorPos(&point);
    return Coord{dx(point.x), dy(point.y)};
}
