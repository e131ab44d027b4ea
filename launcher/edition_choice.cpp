/*
 * Chooses an edition by probing the session's Wayland socket, and maps editions to program names.
 */
#include "edition_choice.h"

Edition ChooseEdition(const CompositorOffer& offer) {
    return OffersWaylandEdition(offer) ? Edition::wayland : Edition::x11;
}

Edition ChooseEditionForSession() {
    const std::string socket = WaylandSocketPath();
    // An empty path leaves no compositor to probe.
    if (socket.empty()) return Edition::x11;
    return ChooseEdition(ProbeCompositor(socket));
}

const char* EditionProgramName(Edition edition) {
    return edition == Edition::wayland ? "tessuvo-wayland" : "tessuvo-x11";
}
