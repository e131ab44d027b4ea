/*
 * Names the Wayland compositor route in one fixed [INFO] line.
 */
#include "desktop/edition.h"

const char* DesktopEditionLine() { return "[INFO]本程序通过Wayland合成器操作桌面\n\n"; }
