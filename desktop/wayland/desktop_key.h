#pragma once
#include <string>

// Which Wayland desktop this process reaches, as the key of its turn.
std::string WaylandDesktopKey();
