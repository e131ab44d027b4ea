#pragma once
// The start-up line after the banner that says how the program reaches the
// desktop, where a platform has more than one way; nullptr where it has one.
const char* DesktopEditionLine();
