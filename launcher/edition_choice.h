#pragma once
// Which edition runs: Wayland where a Wayland session's compositor offers
// screencopy, the virtual pointer and keyboard, data control and the layer
// shell; X11
// everywhere else (an X session, or a compositor without them, where
// XWayland windows are still in the X11 edition's reach).
#include "desktop/wayland/compositor_probe.h"

enum class Edition { x11, wayland };

Edition ChooseEdition(const CompositorOffer& offer);
// The edition for this process's session: probes WAYLAND_DISPLAY's compositor.
Edition ChooseEditionForSession();
// The program file of the edition: beside the launcher.
const char* EditionProgramName(Edition edition);
