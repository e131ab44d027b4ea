#pragma once
// Fixture for tests on the simulated desktop: a fresh desktop and scale state
// for every test, and afterwards no platform resource may be left held.
#include <gtest/gtest.h>

#include "desktop/display_scale.h"
#include "sim/sim_control.h"

class SimulatedDesktopTest : public ::testing::Test {
protected:
    // What start-up would have assigned; -1.0 is the value before start-up.
    float initialDpi = 1.0f;

    void SetUp() override {
        SimReset();
        cachedScale = 0.0f;
        dpi = initialDpi;
    }
    void TearDown() override { EXPECT_EQ(SimLeakReport(), ""); }
};
