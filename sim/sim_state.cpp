// The simulated desktop's state, its reset, the leak report and the helpers
// that every simulated function uses to record itself.
#include <cstdlib>
#include <sstream>

#include "sim_internal.h"

// Keeps the simulation in two function-local objects, one with the scripted values, counters and
// records, the other with the handles, buffers and events behind them. Simulated functions record
// their calls, ask whether a failure is scripted and note misuse through the helpers here. The
// leak report then reads the counters and the noted errors. A reset has to replace both objects,
// because handles live in one and their counts in the other.
SimState& Sim() {
    static SimState state;
    return state;
}

SimInternals& SimPrivate() {
    static SimInternals internals;
    return internals;
}

void SimReset() {
    // Pipes and heap buffers are held as raw pointers, which the assignments below would merely
    // forget, so they are closed and freed while the containers still list them.
    for (std::FILE* pipe : SimPrivate().pipes) pclose(pipe);
    for (void* buffer : SimPrivate().heapBuffers) std::free(buffer);
    Sim() = SimState{};
    SimPrivate() = SimInternals{};
}

// The counter is raised first and the new value returned. All kinds of handle draw from this one
// sequence, so a mutex handle cannot equal a registry key until a reset starts it again.
std::uintptr_t SimNewHandle() { return SimPrivate().nextHandle += 0x10; }

void SimRecord(const char* name, std::string arguments) {
    Sim().calls.push_back(SimCall{name, std::move(arguments)});
}

void SimError(const std::string& text) { Sim().errors.push_back(text); }

// A name in failing fails on each call, while failingOnce holds a countdown. With a count of 3,
// two calls pass as it drops to 2 and 1; the third brings it to 0, removes the entry and fails,
// and later calls pass again.
bool SimFails(const char* name) {
    if (Sim().failing.count(name) != 0) return true;
    auto once = Sim().failingOnce.find(name);
    if (once == Sim().failingOnce.end()) return false;
    if (--once->second != 0) return false;
    Sim().failingOnce.erase(once);
    return true;
}

std::string SimHandleText(const void* handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

std::string SimUtf8(const char16_t* text) {
    return text == nullptr ? std::string() : SimUtf8(std::u16string_view(text));
}

SimBlock* SimBlockContaining(const void* address) {
    auto* byte = static_cast<const std::uint8_t*>(address);
    for (auto& [handle, block] : SimPrivate().blocks) {
        const std::uint8_t* start = block.bytes.get();
        // The start is compared on its own so that a block of size 0 is still found by its
        // address. The address just past the end does not belong to the block.
        if (byte == start || (byte > start && byte < start + block.size)) return &block;
    }
    return nullptr;
}

void SimAt(std::uint64_t atMs, std::function<void()> action) {
    SimPrivate().events.emplace(atMs, std::move(action));
}

std::string SimLeakReport() {
    const SimState& s = Sim();
    std::ostringstream report;
    if (s.openDeviceContexts != 0) report << "device contexts held: " << s.openDeviceContexts << "\n";
    if (s.clipboardOpen) report << "clipboard left open\n";
    if (s.lockedBlocks != 0) report << "global blocks locked: " << s.lockedBlocks << "\n";
    if (s.loadedModules != 0) report << "modules loaded: " << s.loadedModules << "\n";
    if (s.openRegistryKeys != 0) report << "registry keys open: " << s.openRegistryKeys << "\n";
    if (s.liveBlocksNotOnClipboard != 0) {
        report << "global blocks neither freed nor on the clipboard: " << s.liveBlocksNotOnClipboard
               << "\n";
    }
    if (s.mutexHandles != 0) report << "mutex handles open: " << s.mutexHandles << "\n";
    if (s.mutexOwnership != 0) report << "mutex still owned: " << s.mutexOwnership << "\n";
    if (s.openPipes != 0) report << "pipes open: " << s.openPipes << "\n";
    if (s.heapBuffers != 0) report << "heap buffers not freed: " << s.heapBuffers << "\n";
    if (s.kernelHandles != 0) report << "process or token handles open: " << s.kernelHandles << "\n";
    for (const std::string& error : s.errors) report << "misuse: " << error << "\n";
    return report.str();
}

std::vector<std::string> SimCallNames() {
    std::vector<std::string> names;
    for (const SimCall& call : Sim().calls) names.push_back(call.name);
    return names;
}

void SimSetClipboardUnicode(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) {
        // The low byte goes first: U+20AC is stored as 0xAC, 0x20.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    Sim().clipboard[CF_UNICODETEXT] = bytes;
    ++Sim().clipboardSequence;
}

void SimSetClipboardAnsi(const std::string& bytes) {
    std::vector<std::uint8_t> block(bytes.begin(), bytes.end());
    block.push_back(0);
    Sim().clipboard[CF_TEXT] = block;
    ++Sim().clipboardSequence;
}

std::optional<std::u16string> SimClipboardUnicode() {
    auto found = Sim().clipboard.find(CF_UNICODETEXT);
    if (found == Sim().clipboard.end()) return std::nullopt;
    const std::vector<std::uint8_t>& bytes = found->second;
    std::u16string text;
    // Stops short of an odd last byte, and a zero unit ends the text even if more bytes follow.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        text += unit;
    }
    return text;
}
