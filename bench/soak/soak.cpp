// Host soak of the responder: runs the polling pass a million times (--passes
// N) on the simulated desktop and its virtual clock, with matches and
// mismatches, non-commands, every built-in command, random keys set, replaced,
// removed and looked up, and platform failures injected at random steps.
// After every pass no platform resource may be held and the library must equal
// an independent model's; on passes without an injected failure the replies
// typed must be the model's. Prints passes per second and memory at
// checkpoints; exits 1 on the first drift, or when the heap grew after warm-up.
//   soak [--passes N] [--seed S]
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/display_scale.h"
#include "driver/polling_cycle.h"
#include "reply_model.h"
#include "sim/sim_control.h"
#include "tests/support/simulated_chat_window.h"

struct Random {
    std::mt19937_64 engine;
    std::uint64_t below(std::uint64_t n) { return engine() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }
};

static std::u16string number(std::uint64_t value) {
    std::u16string text;
    for (char digit : std::to_string(value)) text += static_cast<char16_t>(digit);
    return text;
}

// A small pool, so that keys are often set again, replaced and removed.
static std::u16string randomKey(Random& r) {
    static const std::u16string special[] = {u"hello bot", u"中文", u"two words", u"😀", u"line\nbreak", u"Zeta",
                                             u"help", u" lead", u"trail "};
    if (r.chance(25)) return r.pick(special);
    return u"k" + number(r.below(40));
}

static std::u16string randomValue(Random& r) {
    static const std::u16string pieces[] = {u"pong", u"值", u"a&b", u" spaced ", u"😀", u"\"quoted\"", u"", u"multi\nline"};
    return r.pick(pieces) + r.pick(pieces) + number(r.below(1000));
}

static std::u16string randomMessage(Random& r) {
    static const std::u16string nonCommands[] = {u"hello", u" /help", u"\uFF0Fhelp", u"", u"顶替x", u"plain text"};
    static const std::u16string refused[] = {u"/setPassphrase a&", u"/setPassphrase no ampersand here",
                                             u"/xsetPassphrase&y_long_enough", u"/rmPassphrase ",
                                             u"/rmPassphrase", u"/help ", u"/"};
    const std::uint64_t roll = r.below(100);
    if (roll < 10) return r.pick(nonCommands);
    if (roll < 15) return u"/help";
    if (roll < 19) return u"/passphraseList";
    if (roll < 45) return u"/setPassphrase " + randomKey(r) + u"&" + randomValue(r);
    if (roll < 52) return r.pick(refused);
    if (roll < 67) return u"/rmPassphrase " + randomKey(r);
    return u"/" + randomKey(r);
}

// Every failure the simulation can inject by name; those a polling pass never
// calls are in the draw all the same and must change nothing.
static const char* const platformFunctions[] = {
    "OpenClipboard", "EmptyClipboard", "GlobalAlloc",  "GlobalLock",     "SetClipboardData", "GetClipboardData",
    "GetDC",         "SetCursorPos",   "SendInput",    "malloc",         "GetCursorPos",     "LoadLibraryW",
    "GetProcAddress", "RegOpenKeyExW", "RegQueryValueExW", "_popen"};

enum InjectionKind { failsThroughout, failsOnce, partialInput, invalidPixel, clipboardHeld, injectionKinds };
static const char* const injectionNames[] = {"function fails for a pass", "function fails once at a random call",
                                             "SendInput inserts part of a batch", "GetPixel answers CLR_INVALID",
                                             "clipboard held by another program"};

static const POINT probe{100, 200};
static constexpr COLORREF bubbleColour = 0x00F0F0F0;
static constexpr COLORREF backgroundColour = 0x00FFFFFF;

static InjectionKind inject(Random& r) {
    const auto kind = static_cast<InjectionKind>(r.below(injectionKinds));
    switch (kind) {
        case failsThroughout: Sim().failing.insert(r.pick(platformFunctions)); break;
        case failsOnce: Sim().failingOnce[r.pick(platformFunctions)] = static_cast<unsigned>(1 + r.below(60)); break;
        case partialInput: Sim().sendInputInsertsAtMost = static_cast<UINT>(r.below(4)); break;
        case invalidPixel: Sim().pixels[{probe.x, probe.y}] = CLR_INVALID; break;
        case clipboardHeld: Sim().clipboardHeldElsewhere = true; break;
        case injectionKinds: break;
    }
    return kind;
}

static void clearInjections() {
    Sim().failing.clear();
    Sim().failingOnce.clear();
    Sim().sendInputInsertsAtMost.reset();
    Sim().clipboardHeldElsewhere = false;
}

// The log of a pass that read message: the received line and what follows it.
static std::string readLog(const std::string& message) {
    std::string log = "[INFO]收到消息：" + message + "\n";
    if (message.empty() || message[0] != '/') return log + "[INFO]消息首位非'/' 该消息非指令消息 跳过\n\n";
    return log + "[INFO]消息首位为'/' 该消息为指令消息\n[INFO]指令内容：" + message.substr(1) +
           "\n[INFO]根据指令库自动回复\n\n";
}

static std::size_t count(const std::string& text, const char* part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

struct MemoryFigures {
    long maxRssKb = 0;
    std::size_t heapInUse = 0;
};

static MemoryFigures measureMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_maxrss, mallinfo2().uordblks};
}

struct Options {
    std::uint64_t passes = 1000000;
    std::uint64_t seed = std::random_device{}();
};

static bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        char* end = nullptr;
        const std::uint64_t value = std::strtoull(argv[i + 1], &end, 10);
        if (end == argv[i + 1] || *end != '\0') return false;
        if (std::strcmp(argv[i], "--passes") == 0 && value > 0) {
            options.passes = value;
        } else if (std::strcmp(argv[i], "--seed") == 0) {
            options.seed = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

// Stops the soak with what drifted, the pass and the seed that repeats it.
[[noreturn]] static void drifted(std::uint64_t pass, std::uint64_t seed, const std::string& what) {
    std::printf("DRIFT at pass %" PRIu64 " (seed %" PRIu64 "): %s\n", pass, seed, what.c_str());
    std::fflush(stdout);
    std::exit(1);
}

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: soak [--passes N] [--seed S]\n");
        return 2;
    }
    std::printf("host soak: %" PRIu64 " polling passes, seed %" PRIu64 "\n", options.passes, options.seed);
    std::fflush(stdout);
    Random r{std::mt19937_64(options.seed)};

    SimReset();
    dpi = 1.0f;
    auto chat = OpenChatWindow(probe, bubbleColour);
    const CalibrationSettings settings{{probe.x, probe.y}, "#F0F0F0", {300, 400}, 1000};
    ResponderState state;
    const CommandLibrary& library = state.passphraseMap;
    ReplyModel model;

    // The driver's console goes into per-pass buffers that the checks read.
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* savedOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* savedErr = std::cerr.rdbuf(err.rdbuf());

    std::uint64_t matches = 0, commands = 0, verified = 0, warnings = 0, errorLines = 0;
    std::uint64_t injections[injectionKinds] = {};
    const std::uint64_t checkpoint = options.passes >= 10 ? options.passes / 10 : 1;
    std::optional<MemoryFigures> warmedUp;
    const auto started = std::chrono::steady_clock::now();

    for (std::uint64_t pass = 1; pass <= options.passes; ++pass) {
        const bool match = !r.chance(15);
        const std::u16string bubble = match ? randomMessage(r) : u"";
        Sim().pixels[{probe.x, probe.y}] = match ? bubbleColour : backgroundColour;
        chat->bubbles.clear();
        if (match) chat->bubbles.push_back(bubble);
        chat->inputBox.clear();
        chat->sentLines.clear();
        const std::optional<std::u16string> before = SimClipboardUnicode();
        const bool injected = r.chance(10);
        if (injected) ++injections[inject(r)];
        out.str("");
        err.str("");

        RunPollingPass(settings, state);

        clearInjections();
        Sim().calls.clear();
        Sim().batches.clear();
        const std::string leaks = SimLeakReport();
        if (!leaks.empty()) drifted(pass, options.seed, "resources held after the pass:\n" + leaks);

        // What the responder read: the bubble, or, when its copy failed, what
        // the clipboard held before.
        const std::string log = out.str();
        std::optional<std::string> read;
        for (const std::optional<std::u16string>& candidate : {std::optional<std::u16string>(bubble), before}) {
            if (candidate && log.find(readLog(SimUtf8(*candidate))) != std::string::npos) {
                read = SimUtf8(*candidate);
                break;
            }
        }
        std::vector<std::string> expected;
        if (read && !read->empty() && (*read)[0] == '/') {
            expected = AnswerCommand(model, read->substr(1));
            ++commands;
        }
        if (library != model.library) drifted(pass, options.seed, "the library differs from the model's");
        const std::string errors = err.str();
        warnings += count(errors, "[WARNING]");
        errorLines += count(errors, "[ERROR]");
        if (match) ++matches;

        if (!injected) {
            if (!match && (!log.empty() || !errors.empty())) drifted(pass, options.seed, "a mismatch printed");
            if (match && read != SimUtf8(bubble)) drifted(pass, options.seed, "the bubble was not read:\n" + log);
            if (!errors.empty()) drifted(pass, options.seed, "standard error without a failure: " + errors);
            if (chat->sentLines != expected) drifted(pass, options.seed, "the replies typed differ:\n" + log);
            if (match && SimClipboardUnicode() != u"顶替") drifted(pass, options.seed, "no placeholder");
            if (!expected.empty()) ++verified;
        }

        if (pass % checkpoint == 0) {
            const MemoryFigures memory = measureMemory();
            if (!warmedUp) warmedUp = memory;
            std::printf("pass %8" PRIu64 "  virtual %6.1f h  peak RSS %6ld KB  heap in use %7zu KB  library %3zu\n",
                        pass, static_cast<double>(Sim().nowMs) / 3.6e6, memory.maxRssKb, memory.heapInUse / 1024,
                        library.size());
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout.rdbuf(savedOut);
    std::cerr.rdbuf(savedErr);

    const MemoryFigures end = measureMemory();
    std::printf("passes %" PRIu64 " (%" PRIu64 " matched, %" PRIu64 " commands, %" PRIu64
                " replies checked against the model) in %.1f s: %.0f passes/s\n",
                options.passes, matches, commands, verified, seconds, static_cast<double>(options.passes) / seconds);
    std::printf("virtual time %.1f days; peak RSS %ld KB\n", static_cast<double>(Sim().nowMs) / 8.64e7,
                end.maxRssKb);
    for (int kind = 0; kind < injectionKinds; ++kind) {
        std::printf("  injected: %-40s %" PRIu64 "\n", injectionNames[kind], injections[kind]);
    }
    std::printf("  lines logged: %" PRIu64 " warnings, %" PRIu64 " errors\n", warnings, errorLines);
    // The library and the simulation's buffers settle early; anything that grows
    // with the number of passes shows here.
    const std::size_t allowedGrowth = 1 << 20;
    if (warmedUp && end.heapInUse > warmedUp->heapInUse + allowedGrowth) {
        std::printf("MEMORY GREW after warm-up: heap in use %zu KB, %zu KB at the first checkpoint\n",
                    end.heapInUse / 1024, warmedUp->heapInUse / 1024);
        return 1;
    }
    std::printf("library equals the model's; no resource held after any pass; heap flat after warm-up\n");
    return 0;
}
