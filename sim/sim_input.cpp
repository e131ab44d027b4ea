// Simulated cursor and SendInput: the cursor is a scripted point, every batch
// of input records is kept for the tests.
#include "sim_internal.h"

UINT SendInput(UINT count, INPUT* inputs, int size) {
    SimRecord("SendInput", std::to_string(count) + "," + std::to_string(size));
    if (size != static_cast<int>(sizeof(INPUT))) SimError("SendInput with a record size of " + std::to_string(size));
    if (inputs == nullptr && count != 0) {
        SimError("SendInput without records");
        return 0;
    }
    // With 4 records and a limit of 2, the first 2 are inserted; a limit of 4 or more changes
    // nothing.
    UINT inserted = count;
    if (SimFails("SendInput")) {
        inserted = 0;
    } else if (Sim().sendInputInsertsAtMost && *Sim().sendInputInsertsAtMost < count) {
        inserted = *Sim().sendInputInsertsAtMost;
    }
    SimInputBatch batch;
    // Keeps the whole batch, including records that were not inserted; batch.inserted tells where
    // the inserted ones end.
    batch.records.assign(inputs, inputs + count);
    batch.recordSize = size;
    batch.atMs = Sim().nowMs;
    batch.inserted = inserted;
    for (UINT i = 0; i < inserted; ++i) {
        const INPUT& record = inputs[i];
        if (record.type == INPUT_MOUSE) {
            const std::uintptr_t under = SimWindowAt(Sim().cursor);
            batch.reached.push_back(under);
            // Takes effect inside the loop, so key records later in the same batch already reach
            // the window just clicked. A press where no window lies keeps the foreground as it
            // was.
            if ((record.mi.dwFlags & MOUSEEVENTF_LEFTDOWN) != 0 && under != 0) Sim().foregroundWindow = under;
        } else {
            batch.reached.push_back(Sim().foregroundWindow);
        }
    }
    // Logged before the hook runs, so the hook finds this batch in Sim().batches. A batch with
    // nothing inserted is logged too but calls no hook.
    Sim().batches.push_back(batch);
    if (Sim().onSendInput && inserted != 0) {
        auto hook = Sim().onSendInput;  // the hook may replace itself
        hook(std::vector<INPUT>(inputs, inputs + inserted));
    }
    return inserted;
}

BOOL SetCursorPos(int x, int y) {
    SimRecord("SetCursorPos", std::to_string(x) + "," + std::to_string(y));
    // A failed move leaves the cursor where it was.
    if (SimFails("SetCursorPos")) return FALSE;
    Sim().cursor = POINT{x, y};
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    SimRecord("GetCursorPos", "");
    if (point == nullptr) {
        SimError("GetCursorPos without a point");
        return FALSE;
    }
    if (SimFails("GetCursorPos")) return FALSE;
    *point = Sim().cursor;
    return TRUE;
}
