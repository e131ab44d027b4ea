// The colour of one screen pixel as "#RRGGBB", or an error text: a 1×1
// region of the output under the point, in logical coordinates, copied by
// screencopy into a small shared-memory buffer kept for the run. At scale 2
// the region comes as 2×2 device pixels; the top-left one is the point's.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "desktop/screen.h"
#include "output_layout.h"
#include "pixel_guard.h"
#include "wayland_connection.h"

namespace {
struct FrameState {
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    bool shmOffered = false;
    bool described = false;  // buffer_done, or the first buffer before version 3
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
};

// The buffer the frames are copied into, replaced when a frame wants another.
struct PixelBuffer {
    wl_buffer* buffer = nullptr;
    void* memory = nullptr;
    std::size_t size = 0;
    std::uint32_t format = 0, width = 0, height = 0, stride = 0;
};
}  // namespace

// A frame never copies more than a small region; a compositor that asks for
// more is refused.
static constexpr std::size_t largestBuffer = 1u << 20;
// A still screen answers in well under a millisecond, an animating one within a frame.
static constexpr int frameLimitMs = 1000;

static FrameState* frameOf(void* data) { return static_cast<FrameState*>(data); }

static void frameBuffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
                        std::uint32_t height, std::uint32_t stride) {
    FrameState& f = *frameOf(data);
    if (f.shmOffered) return;
    f.shmOffered = true;
    f.format = format;
    f.width = width;
    f.height = height;
    f.stride = stride;
}

static void frameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    frameOf(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

static void frameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
    frameOf(data)->ready = true;
}

static void frameFailed(void* data, zwlr_screencopy_frame_v1*) { frameOf(data)->failed = true; }
static void frameDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {}
static void frameDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
static void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) { frameOf(data)->described = true; }

static const zwlr_screencopy_frame_v1_listener frameListener{frameBuffer, frameFlags,  frameReady,     frameFailed,
                                                             frameDamage, frameDmabuf, frameBufferDone};

static void releaseBuffer(PixelBuffer& kept) {
    if (kept.buffer != nullptr) wl_buffer_destroy(kept.buffer);
    if (kept.memory != nullptr) munmap(kept.memory, kept.size);
    kept = PixelBuffer();
}

static bool prepareBuffer(WaylandDesktop& desktop, const FrameState& f, PixelBuffer& kept) {
    if (kept.buffer != nullptr && kept.format == f.format && kept.width == f.width && kept.height == f.height &&
        kept.stride == f.stride) {
        return true;
    }
    releaseBuffer(kept);
    const std::size_t size = static_cast<std::size_t>(f.stride) * f.height;
    if (size == 0 || size > largestBuffer || f.stride < f.width * 4) return false;
    const int fd = memfd_create("tessuvo-pixel", MFD_CLOEXEC);
    if (fd < 0) return false;
    void* memory = ftruncate(fd, static_cast<off_t>(size)) == 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(desktop.shm, fd, static_cast<int>(size));
    kept.buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int>(f.width), static_cast<int>(f.height),
                                            static_cast<int>(f.stride), f.format);
    wl_shm_pool_destroy(pool);
    close(fd);
    kept.memory = memory;
    kept.size = size;
    kept.format = f.format;
    kept.width = f.width;
    kept.height = f.height;
    kept.stride = f.stride;
    return true;
}

// The top-left pixel of the region as "#RRGGBB"; "#INVALID" for a format
// that is not 8 bits a channel in 32.
static std::string colourOf(const PixelBuffer& kept, bool yInverted) {
    const auto* row = static_cast<const unsigned char*>(kept.memory) +
                      static_cast<std::size_t>(yInverted ? kept.height - 1 : 0) * kept.stride;
    unsigned red = 0, green = 0, blue = 0;
    switch (kept.format) {
        case WL_SHM_FORMAT_ARGB8888:
        case WL_SHM_FORMAT_XRGB8888:
            blue = row[0], green = row[1], red = row[2];
            break;
        case WL_SHM_FORMAT_ABGR8888:
        case WL_SHM_FORMAT_XBGR8888:
            red = row[0], green = row[1], blue = row[2];
            break;
        default:
            return "#INVALID";
    }
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
    return text;
}

std::string GetPixelColorHex(int x, int y) {
    WaylandDesktop* desktop = SharedDesktop();
    if (desktop == nullptr || desktop->screencopy == nullptr || desktop->shm == nullptr) return "#ERROR";
    TakeEvents(desktop->display);
    KeepThePointerOffThePixel(x, y);
    const Output* output = OutputAt(*desktop, x, y);
    if (output == nullptr) return "#INVALID";
    static PixelBuffer kept;
    FrameState state;
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output_region(
        desktop->screencopy, 0, output->output, x - output->left(), y - output->top(), 1, 1);
    zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, &state);
    const bool announcesDone = zwlr_screencopy_frame_v1_get_version(frame) >= 3;
    bool described = DispatchUntil(desktop->display, frameLimitMs, [&] {
        return state.failed || (announcesDone ? state.described : state.shmOffered);
    });
    std::string colour = "#INVALID";
    if (described && !state.failed && state.shmOffered && prepareBuffer(*desktop, state, kept)) {
        zwlr_screencopy_frame_v1_copy(frame, kept.buffer);
        if (DispatchUntil(desktop->display, frameLimitMs, [&] { return state.ready || state.failed; }) &&
            state.ready) {
            colour = colourOf(kept, state.yInverted);
        }
    }
    zwlr_screencopy_frame_v1_destroy(frame);
    Flush(desktop->display);
    return colour;
}

// Every Wayland compositor composites; none of the wlroots ones dims the
// windows without the focus unless told to.
bool CompositingManagerRuns() { return false; }
