/*
 * Compares one recorded SendInput batch with the records a test expects, field by field, and
 * requires the fields that Expected does not carry to be 0.
 */
#pragma once
// Checks of recorded SendInput batches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_control.h"

// One expected input record; every field not named here must be 0.
struct Expected {
    DWORD type;
    WORD vk;
    WORD scan;
    DWORD flags;
};

inline void expectBatch(const SimInputBatch& batch, const std::vector<Expected>& expected) {
    EXPECT_EQ(batch.recordSize, static_cast<int>(sizeof(INPUT)));
    // Ends only this function, not the calling test, and keeps the loop from indexing past a
    // shorter batch.
    ASSERT_EQ(batch.records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const INPUT& r = batch.records[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(r.type, e.type);
        // mi and ki share storage in INPUT, so type decides which may be read. For a mouse record
        // the expected vk and scan are ignored.
        if (e.type == INPUT_MOUSE) {
            EXPECT_EQ(r.mi.dwFlags, e.flags);
            EXPECT_EQ(r.mi.dx, 0);
            EXPECT_EQ(r.mi.dy, 0);
            EXPECT_EQ(r.mi.mouseData, 0u);
            EXPECT_EQ(r.mi.time, 0u);
            EXPECT_EQ(r.mi.dwExtraInfo, 0u);
        } else {
            EXPECT_EQ(r.ki.wVk, e.vk);
            EXPECT_EQ(r.ki.wScan, e.scan);
            EXPECT_EQ(r.ki.dwFlags, e.flags);
            EXPECT_EQ(r.ki.time, 0u);
            EXPECT_EQ(r.ki.dwExtraInfo, 0u);
        }
    }
}
