#pragma once
// The calibration's probe step when its colour cannot be read, shared by the
// test program on the plain simulated desktop and the one whose desktop layer
// explains the failure as a native Wayland window.
#include <functional>
#include <string>

// "[INFO]倒计时：N" lines for N = seconds down to 1, one <Sleep 1000> after each, then an empty line.
std::string CountDownLines(int seconds);

// The first colour read at the probe fails (#INVALID, then #ERROR, each case
// on a desktop that freshDesktop() sets up): the dialogue prints
// refusedLine (as the transcript shows it) and nothing else on standard
// error, runs the probe step again, and records where the operator then rests.
void CheckTheProbeStepRepeatsAfter(const std::string& refusedLine, const std::function<void()>& freshDesktop);
