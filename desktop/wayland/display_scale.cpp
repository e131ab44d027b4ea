// The display scale factor. The Wayland edition works in the compositor's
// logical coordinates throughout: the pointer overlay reports them, the
// virtual pointer takes them and screencopy takes a region in them, whatever
// scale each output has. So there is nothing to convert.
#include "desktop/display_scale.h"

float GetDPIScale() {
    if (cachedScale == 0.0f) cachedScale = 1.0f;
    return cachedScale;
}
