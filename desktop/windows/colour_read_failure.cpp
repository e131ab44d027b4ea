// Every window on a Windows desktop can be read with GetPixel: a failed read
// is the point's fault (off the screen) or the device context's. Kept in a
// file of its own, so that a test program may stand in for it.
#include "desktop/screen.h"

ColourReadFailure WhyNoColourWasRead() { return ColourReadFailure::unexplained; }
