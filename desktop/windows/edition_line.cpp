#include "desktop/edition.h"

// Windows has one desktop interface: nothing to say.
const char* DesktopEditionLine() { return nullptr; }
