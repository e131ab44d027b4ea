// The cursor and the left mouse button. Each operation logs its success on
// standard output, or a warning on standard error when the platform refused it.
#include <cstring>
#include <iostream>

#include "desktop/display_scale.h"
#include "desktop/input.h"
#include "input_batches.h"

static INPUT mouseRecord(DWORD flags) {
    INPUT record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_MOUSE;
    record.mi.dwFlags = flags;
    return record;
}

static bool report(bool done, const char* success, const char* warning) {
    if (done) {
        std::cout << success << std::flush;
    } else {
        std::cout << std::flush;
        std::cerr << warning << std::flush;
    }
    return done;
}

bool PlaceCursor(int x, int y) { return SetCursorPos(lx(x), ly(y)) != FALSE; }

void MoveMouseTo(int x, int y) {
    int cursorY = ly(y);
    int cursorX = lx(x);
    report(SetCursorPos(cursorX, cursorY) != FALSE, "[INFO]模拟鼠标移动成功\n\n", "[WARNING]模拟鼠标移动失败\n\n");
}

bool SimulateMouseClick() {
    INPUT records[2] = {mouseRecord(MOUSEEVENTF_LEFTDOWN), mouseRecord(MOUSEEVENTF_LEFTUP)};
    return report(InsertBatch(records, 2), "[INFO]模拟点击成功\n\n", "[WARNING]模拟点击失败\n\n");
}

void MouseLeftDown() {
    INPUT record = mouseRecord(MOUSEEVENTF_LEFTDOWN);
    report(InsertBatch(&record, 1), "[INFO]模拟鼠标按下成功\n\n", "[WARNING]模拟鼠标按下失败\n\n");
}

void MouseLeftUp() {
    INPUT record = mouseRecord(MOUSEEVENTF_LEFTUP);
    report(InsertBatch(&record, 1), "[INFO]模拟鼠标抬起成功\n\n", "[WARNING]模拟鼠标抬起失败\n\n");
}

Coord GetCurrentMouseCoord() {
    // Zeroed first, so a failed read gives (0, 0) rather than stack garbage.
    POINT point{0, 0};
    GetCursorPos(&point);
    return Coord{dx(point.x), dy(point.y)};
}

std::uint32_t GetDoubleClickMilliseconds() { return GetDoubleClickTime(); }
