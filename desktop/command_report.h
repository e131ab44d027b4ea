#pragma once
// The shell runner's report, the same on every platform.

// Prints the last output piece and the exit code on standard output, and the
// error line when the code is not 0; true when it is 0.
bool reportCommandOutput(const char* lastPiece, int code);
