#pragma once
// The one platform switch of the desktop layer: the real Windows API on
// Windows, our simulation of it everywhere else. Private to desktop/ sources.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>

// A wide string literal of the platform's wide character type.
#define WIDE(text) L##text

inline int RunSystemCommand(const char* command) { return std::system(command); }
// Buffers whose allocation may fail come back null instead of throwing.
inline void* AllocateBuffer(std::size_t bytes) { return std::malloc(bytes); }
inline void FreeBuffer(void* buffer) { std::free(buffer); }
#else
#include <cstdio>

#include "sim/windows_sim.h"

#define WIDE(text) u##text
#endif
