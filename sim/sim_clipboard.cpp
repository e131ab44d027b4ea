// Simulated clipboard. Its content lives in Sim().clipboard as raw bytes per
// format; GetClipboardData presents each format as a clipboard-owned global
// block, and SetClipboardData takes a block over and copies its bytes there.
#include <cstring>

#include "sim_internal.h"

// Only reports the misuse; the calling function goes on and still gives its usual answer.
static void requireOpen(const char* function) {
    if (!Sim().clipboardOpen) SimError(std::string(function) + " while the clipboard is not open");
}

// Drops the clipboard's block for format, unless the code still holds it locked.
static void dropClipboardBlock(UINT format) {
    auto found = SimPrivate().clipboardBlocks.find(format);
    if (found == SimPrivate().clipboardBlocks.end()) return;
    auto block = SimPrivate().blocks.find(found->second);
    // A locked block stays in blocks, so the pointer from GlobalLock remains valid and
    // GlobalUnlock still finds it. Only its link to the format is removed.
    if (block != SimPrivate().blocks.end() && block->second.locks == 0) SimPrivate().blocks.erase(block);
    SimPrivate().clipboardBlocks.erase(found);
}

// Sizes are compared first so that memcmp stays within both arrays, and empty content skips it
// because data() may then be null.
static bool blockHolds(const SimBlock& block, const std::vector<std::uint8_t>& bytes) {
    return block.size == bytes.size() &&
           (bytes.empty() || std::memcmp(block.bytes.get(), bytes.data(), bytes.size()) == 0);
}

BOOL OpenClipboard(HWND owner) {
    SimRecord("OpenClipboard", SimHandleText(owner));
    if (SimFails("OpenClipboard") || Sim().clipboardHeldElsewhere) return FALSE;
    // A second open is reported but still succeeds. There is no nesting count, so a single
    // CloseClipboard closes it.
    if (Sim().clipboardOpen) SimError("OpenClipboard while the clipboard is already open");
    Sim().clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    SimRecord("CloseClipboard", "");
    if (!Sim().clipboardOpen) {
        SimError("CloseClipboard while the clipboard is not open");
        return FALSE;
    }
    Sim().clipboardOpen = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    SimRecord("EmptyClipboard", "");
    requireOpen("EmptyClipboard");
    if (SimFails("EmptyClipboard")) return FALSE;
    Sim().clipboard.clear();
    // Advances once per successful call, even when the clipboard was already empty.
    ++Sim().clipboardSequence;
    while (!SimPrivate().clipboardBlocks.empty()) dropClipboardBlock(SimPrivate().clipboardBlocks.begin()->first);
    return TRUE;
}

// Sim().clipboard is the authority and the block only a presentation of it, so a test may change
// the content directly and the next call notices.
HANDLE GetClipboardData(UINT format) {
    SimRecord("GetClipboardData", std::to_string(format));
    requireOpen("GetClipboardData");
    if (SimFails("GetClipboardData")) return nullptr;
    auto content = Sim().clipboard.find(format);
    if (content == Sim().clipboard.end()) return nullptr;
    auto presented = SimPrivate().clipboardBlocks.find(format);
    if (presented != SimPrivate().clipboardBlocks.end()) {
        auto block = SimPrivate().blocks.find(presented->second);
        // Unchanged bytes give the same handle again, so repeated reads create no new blocks. If
        // either the content or the block's bytes have changed, the old block is dropped and a
        // fresh one made.
        if (block != SimPrivate().blocks.end() && blockHolds(block->second, content->second)) {
            return reinterpret_cast<HANDLE>(presented->second);
        }
        dropClipboardBlock(format);
    }
    SimBlock block;
    block.size = content->second.size();
    block.bytes.reset(new std::uint8_t[block.size]);
    if (block.size != 0) std::memcpy(block.bytes.get(), content->second.data(), block.size);
    // Makes GlobalFree refuse the block. It is also left out of liveBlocksNotOnClipboard, because
    // the caller never has to free it.
    block.ownedByClipboard = true;
    std::uintptr_t handle = SimNewHandle();
    SimPrivate().blocks.emplace(handle, std::move(block));
    SimPrivate().clipboardBlocks[format] = handle;
    return reinterpret_cast<HANDLE>(handle);
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    SimRecord("SetClipboardData", std::to_string(format) + "," + SimHandleText(data));
    requireOpen("SetClipboardData");
    auto found = SimPrivate().blocks.find(reinterpret_cast<std::uintptr_t>(data));
    if (found == SimPrivate().blocks.end()) {
        SimError("SetClipboardData with a block that does not exist");
        return nullptr;
    }
    SimBlock& block = found->second;
    if (block.ownedByClipboard) {
        SimError("SetClipboardData with a block the clipboard already owns");
        return nullptr;
    }
    if (block.locks != 0) SimError("SetClipboardData with a locked block");
    // A failure up to here leaves the block with the caller, still counted as live, so the caller
    // must free it.
    if (SimFails("SetClipboardData")) return nullptr;
    Sim().clipboard[format].assign(block.bytes.get(), block.bytes.get() + block.size);
    ++Sim().clipboardSequence;
    // Must run before the format is linked to the new block, or it would erase that one instead.
    // The reference block survives the erase: a std::map keeps its other elements in place, and
    // the check above ensures this block was not the one presented.
    dropClipboardBlock(format);
    block.ownedByClipboard = true;
    SimPrivate().clipboardBlocks[format] = found->first;
    // Undoes the increment made by GlobalAlloc, since ownership has now passed to the clipboard.
    --Sim().liveBlocksNotOnClipboard;
    return data;
}

DWORD GetClipboardSequenceNumber() {
    SimRecord("GetClipboardSequenceNumber", "");
    return SimFails("GetClipboardSequenceNumber") ? 0 : Sim().clipboardSequence;
}
