#include "desktop/edition.h"

const char* DesktopEditionLine() { return "[INFO]本程序通过X11操作桌面\n\n"; }
