// This layer reads native Wayland and XWayland windows alike through the
// compositor: a failed read has no cause the operator could be told of
// beyond placing the pointer again.
#include "desktop/screen.h"

ColourReadFailure WhyNoColourWasRead() { return ColourReadFailure::unexplained; }
