#pragma once
// Bookkeeping shared by the simulated platform functions: the live handles of
// every kind and the helpers that record calls and misuse.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "sim_control.h"

struct SimBlock {
    std::unique_ptr<std::uint8_t[]> bytes;
    SIZE_T size = 0;
    int locks = 0;
    bool ownedByClipboard = false;
};

struct SimInternals {
    std::uintptr_t nextHandle = 0x1000;
    std::map<std::uintptr_t, SimBlock> blocks;
    // The block that presents each clipboard format to GetClipboardData.
    std::map<UINT, std::uintptr_t> clipboardBlocks;
    std::set<std::uintptr_t> deviceContexts;
    std::set<std::uintptr_t> modules;
    std::set<std::uintptr_t> registryKeys;
    std::set<std::FILE*> pipes;
    std::set<void*> heapBuffers;
    // Open process and token handles: the process each stands for (0: this program).
    std::map<std::uintptr_t, DWORD> processHandles;
    std::map<std::uintptr_t, DWORD> tokenHandles;
    std::set<std::uintptr_t> mutexHandles;
    std::multimap<std::uint64_t, std::function<void()>> events;
};

SimInternals& SimPrivate();
std::uintptr_t SimNewHandle();
void SimRecord(const char* name, std::string arguments);
void SimError(const std::string& text);
bool SimFails(const char* name);
std::string SimHandleText(const void* handle);
std::string SimUtf8(const char16_t* text);
// The topmost scripted window containing point (cursor coordinates), or 0.
std::uintptr_t SimWindowAt(POINT point);
// The block whose bytes contain address, or nullptr.
SimBlock* SimBlockContaining(const void* address);
