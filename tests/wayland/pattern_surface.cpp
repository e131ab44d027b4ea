/*
 * Paints a test pattern over the output and tells which colour a point of it has. Both use one
 * colour function, so they cannot disagree. ShowPattern opens a connection, commits a surface
 * without a buffer, waits for the size in the compositor's configure event, then fills shared
 * memory and attaches it. The struct it returns holds the connection and the Wayland objects until
 * HidePattern takes them down.
 */
#include "pattern_surface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "wayland_connection.h"

struct PatternSurface {
    WaylandDesktop desktop;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_buffer* buffer = nullptr;
    std::uint32_t width = 0, height = 0;
    bool configured = false;
};

// Red and green take the low 8 bits of x and y, blue the next 3 bits of each, so colours repeat
// only from 2048 on. For 300,7 red is 0x2C, green 0x07 and blue 0x40 | 1 << 3 = 0x48, which
// PatternColourAt gives as #2C0748.
static std::uint32_t patternPixel(int x, int y) {
    const unsigned red = static_cast<unsigned>(x) & 0xFF;
    const unsigned green = static_cast<unsigned>(y) & 0xFF;
    const unsigned blue = 0x40 | ((static_cast<unsigned>(x) >> 8) & 0x7) << 3 | ((static_cast<unsigned>(y) >> 8) & 0x7);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

std::string PatternColourAt(int x, int y) {
    const std::uint32_t pixel = patternPixel(x, y);
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", pixel & 0xFFFFFF);
    return text;
}

static void configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                      std::uint32_t height) {
    auto* pattern = static_cast<PatternSurface*>(data);
    // The protocol wants this before the commit that attaches a buffer.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    pattern->width = width;
    pattern->height = height;
    pattern->configured = true;
}
static void closed(void*, zwlr_layer_surface_v1*) {}
static const zwlr_layer_surface_v1_listener layerListener{configure, closed};

PatternSurface* ShowPattern(int scale) {
    auto* pattern = new PatternSurface;
    if (!OpenDesktop(pattern->desktop, true) || pattern->desktop.layerShell == nullptr ||
        pattern->desktop.outputs.empty()) {
        delete pattern;
        return nullptr;
    }
    WaylandDesktop& d = pattern->desktop;
    pattern->surface = wl_compositor_create_surface(d.compositor);
    pattern->layer = zwlr_layer_shell_v1_get_layer_surface(d.layerShell, pattern->surface, d.outputs[0]->output,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_TOP, "tessuvo-test-pattern");
    zwlr_layer_surface_v1_add_listener(pattern->layer, &layerListener, pattern);
    // All four edges (1 + 2 + 4 + 8); with no size set, the compositor then chooses it.
    zwlr_layer_surface_v1_set_anchor(pattern->layer, 15);
    // With -1 the surface ignores the room that others, such as bars, reserve, so its 0,0 is the
    // output's.
    zwlr_layer_surface_v1_set_exclusive_zone(pattern->layer, -1);
    wl_surface_commit(pattern->surface);
    DispatchUntil(d.display, 2000, [&] { return pattern->configured; });
    const int w = static_cast<int>(pattern->width) * scale, h = static_cast<int>(pattern->height) * scale;
    const std::size_t size = static_cast<std::size_t>(w) * h * 4;
    const int fd = memfd_create("pattern", MFD_CLOEXEC);
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) return pattern;
    auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const bool topLeft = i % scale == 0 && j % scale == 0;
            // At scale 2 only one device pixel of four has the colour. The pattern's blue is at
            // least 0x40, so the filler's 0x10 cannot be mistaken for it.
            pixels[static_cast<std::size_t>(j) * w + i] = topLeft ? patternPixel(i / scale, j / scale) : 0xFF101010u;
        }
    }
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(d.shm, fd, static_cast<int>(size));
    pattern->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the memory alive and the compositor gets its own copy of the descriptor, so
    // pool and descriptor can go.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_set_buffer_scale(pattern->surface, scale);
    wl_surface_attach(pattern->surface, pattern->buffer, 0, 0);
    wl_surface_damage(pattern->surface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(pattern->surface);
    RoundTrip(d.display);
    // A frame for it to be drawn.
    usleep(100000);
    RoundTrip(d.display);
    return pattern;
}

void HidePattern(PatternSurface* pattern) {
    // TearDown runs after a failed SetUp too, and may then pass nullptr.
    if (pattern == nullptr) return;
    // The role object has to go before its wl_surface.
    zwlr_layer_surface_v1_destroy(pattern->layer);
    wl_surface_destroy(pattern->surface);
    wl_buffer_destroy(pattern->buffer);
    RoundTrip(pattern->desktop.display);
    wl_display_disconnect(pattern->desktop.display);
    delete pattern;
}
