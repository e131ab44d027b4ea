// Simulated global memory blocks. Each block is a heap array of exactly its
// size, so a read past its end is caught by the address sanitizer; fresh
// blocks are filled with 0xCD so that bytes never written stand out.
#include <cstring>

#include "sim_internal.h"

// The pointer stays valid until this block is erased, because std::map does not move its elements
// when others come and go.
static SimBlock* findBlock(HGLOBAL handle) {
    auto found = SimPrivate().blocks.find(reinterpret_cast<std::uintptr_t>(handle));
    return found != SimPrivate().blocks.end() ? &found->second : nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    SimRecord("GlobalAlloc", std::to_string(flags) + "," + std::to_string(bytes));
    if (SimFails("GlobalAlloc")) return nullptr;
    SimBlock block;
    block.bytes.reset(new std::uint8_t[bytes]);
    block.size = bytes;
    std::memset(block.bytes.get(), (flags & GMEM_ZEROINIT) != 0 ? 0x00 : 0xCD, bytes);
    std::uintptr_t handle = SimNewHandle();
    SimPrivate().blocks.emplace(handle, std::move(block));
    // Balanced either by GlobalFree or by a successful SetClipboardData.
    ++Sim().liveBlocksNotOnClipboard;
    return reinterpret_cast<HGLOBAL>(handle);
}

void* GlobalLock(HGLOBAL handle) {
    SimRecord("GlobalLock", SimHandleText(handle));
    SimBlock* block = findBlock(handle);
    if (block == nullptr) {
        SimError("GlobalLock of a block that does not exist");
        return nullptr;
    }
    // Reported only: the lock is still granted, so the code under test runs on.
    if (block->ownedByClipboard && !Sim().clipboardOpen) {
        SimError("GlobalLock of a clipboard block while the clipboard is closed");
    }
    // Tested after the misuse checks, so a scripted failure does not hide a wrong handle. The lock
    // counts stay untouched.
    if (SimFails("GlobalLock")) return nullptr;
    ++block->locks;
    ++Sim().lockedBlocks;
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    SimRecord("GlobalUnlock", SimHandleText(handle));
    SimBlock* block = findBlock(handle);
    if (block == nullptr || block->locks == 0) {
        SimError("GlobalUnlock of a block that is not locked");
        return FALSE;
    }
    --block->locks;
    --Sim().lockedBlocks;
    // TRUE means still locked, not success: after two locks the first unlock gives TRUE and the
    // second FALSE.
    return block->locks > 0 ? TRUE : FALSE;
}

// Follows the Windows convention of null for success and the handle itself for failure.
HGLOBAL GlobalFree(HGLOBAL handle) {
    SimRecord("GlobalFree", SimHandleText(handle));
    SimBlock* block = findBlock(handle);
    if (block == nullptr) {
        SimError("GlobalFree of a block that does not exist");
        return handle;
    }
    // The clipboard frees its own blocks, and freeing one here would leave clipboardBlocks
    // pointing at a missing block.
    if (block->ownedByClipboard) {
        SimError("GlobalFree of a block that belongs to the clipboard");
        return handle;
    }
    if (block->locks != 0) {
        SimError("GlobalFree of a locked block");
        // The block is freed despite its locks. They leave the total here because no later
        // GlobalUnlock could find the block.
        Sim().lockedBlocks -= block->locks;
    }
    SimPrivate().blocks.erase(reinterpret_cast<std::uintptr_t>(handle));
    --Sim().liveBlocksNotOnClipboard;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    SimRecord("GlobalSize", SimHandleText(handle));
    SimBlock* block = findBlock(handle);
    if (block == nullptr) {
        SimError("GlobalSize of a block that does not exist");
        return 0;
    }
    // Exactly the size asked for, with no rounding up; for a block made by GetClipboardData, the
    // size of the content.
    return block->size;
}
