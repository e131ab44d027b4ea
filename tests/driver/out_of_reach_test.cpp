// The start-up dialogue on a desktop layer that explains a failed colour read
// as a native Wayland window, as the X11 layer does on a Wayland session.
#include <gtest/gtest.h>

#include "desktop/screen.h"
#include "probe_step_repeat.h"
#include "tests/support/simulated_desktop_test.h"

// Stands in for the simulated Windows layer's own, which keeps it in a file of
// its own: the linker then leaves that file out of this program.
ColourReadFailure WhyNoColourWasRead() { return ColourReadFailure::nativeWaylandWindow; }

class OutOfReachTest : public SimulatedDesktopTest {
protected:
    OutOfReachTest() { initialDpi = -1.0f; }
    void SetUp() override {
        SimulatedDesktopTest::SetUp();
        Sim().windows = {{0x5000, 0, 0, 4000, 4000}};
    }
};

TEST_F(OutOfReachTest, NativeWaylandWindowAtTheProbeIsSaidInPlaceOfTheMouseLineAndTheProbeStepRepeats) {
    CheckTheProbeStepRepeatsAfter(
        "<err>[ERROR]该位置是Wayland原生窗口 本程序无法读取或操作 请让聊天软件在XWayland下运行"
        "（如Chromium或Electron应用加启动参数 --ozone-platform=x11）后重新校准\n\n</err>",
        [this] { SetUp(); });
}
