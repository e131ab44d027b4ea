// The display scale factor. X11 reports the pointer and reads the pixels in one
// coordinate space (the screen's pixels), so there is nothing to convert.
#include "desktop/display_scale.h"

float GetDPIScale() {
    if (cachedScale == 0.0f) cachedScale = 1.0f;
    return cachedScale;
}
