/* get_popup names xdg_popup, which the responder never makes: the generated
 * code needs the interface's name only, so this is all of it. */
#include <wayland-util.h>

const struct wl_interface xdg_popup_interface = {"xdg_popup", 1, 0, 0, 0, 0};
