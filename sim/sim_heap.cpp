// Simulated C runtime heap for the buffers the desktop layer allocates without
// exceptions. Each buffer is a real allocation of exactly its size (reads past
// its end reach the address sanitizer), filled with 0xCD like global blocks.
#include <cstdlib>
#include <cstring>

#include "sim_internal.h"

void* AllocateBuffer(std::size_t bytes) {
    SimRecord("malloc", std::to_string(bytes));
    if (SimFails("malloc")) return nullptr;
    void* buffer = std::malloc(bytes != 0 ? bytes : 1);
    if (buffer == nullptr) return nullptr;
    std::memset(buffer, 0xCD, bytes);
    SimPrivate().heapBuffers.insert(buffer);
    ++Sim().heapBuffers;
    return buffer;
}

void FreeBuffer(void* buffer) {
    SimRecord("free", "");
    if (buffer == nullptr) return;
    if (SimPrivate().heapBuffers.erase(buffer) == 0) {
        SimError("free of a buffer that is not allocated");
        return;
    }
    --Sim().heapBuffers;
    std::free(buffer);
}
