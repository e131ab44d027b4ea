#pragma once

// The log line of one input operation: successLine (may be nullptr for
// operations that log nothing) on standard output when the X server took the
// events, failureLine on standard error when it did not. Returns done.
bool ReportInput(bool done, const char* successLine, const char* failureLine);

inline constexpr const char* keyboardFailureLine = "[WARNING]模拟键盘输入失败\n\n";
