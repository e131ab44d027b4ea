#pragma once
// Which Wayland compositor this process would reach, and whether it offers
// what the Wayland edition drives the desktop through.
#include <string>

// The socket the Wayland display resolves to: WAYLAND_DISPLAY when it is an
// absolute path, else that name inside XDG_RUNTIME_DIR; empty when
// WAYLAND_DISPLAY is unset or empty (no Wayland session), or the name is
// relative and no runtime folder is set.
std::string WaylandSocketPath();

struct CompositorOffer {
    bool reached = false;
    bool screencopy = false;
    bool virtualPointer = false;
    bool virtualKeyboard = false;
    bool dataControl = false;
    bool seat = false;
    bool output = false;
    bool layerShell = false;
    bool foreignToplevels = false;
};

// Connects to the socket, lists the compositor's globals and disconnects.
CompositorOffer ProbeCompositor(const std::string& socketPath);
// Everything the Wayland edition cannot do without: the pixel, the pointer,
// the keys, the clipboard, the calibration's overlay (the only way to read
// the pointer), on a seat with an output.
bool OffersWaylandEdition(const CompositorOffer& offer);
