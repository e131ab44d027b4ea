// Host soak of the responder: runs the polling pass a million times (--passes
// N) on the simulated desktop and its virtual clock, with matches and
// mismatches, non-commands, every built-in command, random keys set, replaced,
// removed and looked up, platform failures injected at random steps, another
// window over the probe or the input box or taking the focus while a reply is
// typed, and bubbles that show the responder's own last reply. After every
// pass no platform resource may be held, no input event may have reached
// another window, and the library must equal an independent model's; on
// passes without an injected failure the replies typed must be the model's (a
// reply the window checks held back arrives on the next pass, in whole lines;
// a reply whose first keys the client dropped is put in again and sent exact;
// a command read while the input box is covered is answered on the next pass
// without being read again; the responder's own reply is never taken for a
// message; a command read again is answered again). Prints passes per
// second and memory at checkpoints; exits 1 on the first drift, or when the
// heap grew after warm-up.
//   soak [--passes N] [--seed S]
// The chat traffic is in soak_traffic, the simulated desktop and the troubles
// injected into it in soak_desktop.
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "desktop/display_scale.h"
#include "driver/polling_cycle.h"
#include "reply_model.h"
#include "sim/sim_control.h"
#include "soak_desktop.h"
#include "soak_traffic.h"
#include "tests/support/simulated_chat_window.h"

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
    chat->window = chatHandle;
    const auto chatHook = Sim().onSendInput;
    clearInjections(chatHook);
    CalibrationSettings settings{{probe.x, probe.y}, "#F0F0F0", {inputPoint.x, inputPoint.y}, 1000};
    settings.messageWindow = chatHandle;
    settings.inputWindow = chatHandle;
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
    std::uint64_t swallowedPuts = 0;
    std::vector<std::string> owed;  // reply lines the window checks held back
    std::optional<std::string> lastReply;  // the last line sent in full, while the soak can tell
    const std::uint64_t checkpoint = options.passes >= 10 ? options.passes / 10 : 1;
    std::optional<MemoryFigures> warmedUp;
    const auto started = std::chrono::steady_clock::now();

    for (std::uint64_t pass = 1; pass <= options.passes; ++pass) {
        const bool match = !r.chance(15);
        // A client may show the responder's own reply where incoming messages
        // show, a selection of it sometimes with a line break added.
        const bool ownReply = match && lastReply && r.chance(5);
        const std::u16string bubble = ownReply ? utf16(*lastReply) + (r.chance(50) ? u"\n" : u"")
                                      : match  ? randomMessage(r)
                                               : u"";
        Sim().pixels[{probe.x, probe.y}] = match ? bubbleColour : backgroundColour;
        chat->bubbles.clear();
        if (match) chat->bubbles.push_back(bubble);
        chat->inputBox.clear();
        chat->sentLines.clear();
        const std::optional<std::u16string> before = SimClipboardUnicode();
        // A command kept from a pass whose input box was covered.
        const std::optional<std::string> keptBefore = state.keptCommand;
        const bool injected = r.chance(10);
        InjectionKind kind = injectionKinds;
        if (injected) {
            kind = inject(r, chatHook);
            ++injections[kind];
        }
        // A busy client drops the first keys of a reply (a swallowed paste, a
        // dropped key): the read-back puts the reply in again, and what is
        // sent stays exact.
        if (!injected && r.chance(5)) {
            // Keys of one put come without a pause; the put after the read-back comes later.
            const std::size_t from = chat->unitsTyped;
            const std::size_t dropped = 1 + r.below(8);
            auto firstPutAt = std::make_shared<std::optional<std::uint64_t>>();
            chat->dropsUnit = [from, dropped, firstPutAt](std::size_t unit) {
                if (!*firstPutAt) *firstPutAt = Sim().nowMs;
                return unit < from + dropped && **firstPutAt == Sim().nowMs;
            };
            ++swallowedPuts;
        }
        out.str("");
        err.str("");

        RunPollingPass(settings, state);

        const bool onlyChat = onlyTheChatReached();
        clearInjections(chatHook);
        chat->dropsUnit = nullptr;
        Sim().calls.clear();
        Sim().batches.clear();
        const std::string leaks = SimLeakReport();
        if (!leaks.empty()) drifted(pass, options.seed, "resources held after the pass:\n" + leaks);
        if (!onlyChat) drifted(pass, options.seed, "an input event reached another window");

        // A pass that owes a held-back reply sends it and reads nothing.
        // Otherwise, what the responder read: the bubble, or, when its copy
        // failed, what the clipboard held before.
        const bool resend = !owed.empty();
        const std::string log = out.str();
        std::optional<std::string> read;
        for (const std::optional<std::u16string>& candidate : {std::optional<std::u16string>(bubble), before}) {
            if (!resend && candidate && log.find(readLog(SimUtf8(*candidate))) != std::string::npos) {
                read = SimUtf8(*candidate);
                break;
            }
        }
        std::vector<std::string> expected = owed;
        // A command read while the input box cannot be used is kept, not
        // evaluated; the kept one is evaluated on a pass that reads nothing
        // and keeps nothing.
        const std::optional<std::string>& keptNow = state.keptCommand;
        std::optional<std::string> evaluated;
        if (read && !read->empty() && (*read)[0] == '/' && keptNow != read) {
            evaluated = read;
        } else if (!resend && keptBefore && !read && !keptNow) {
            evaluated = keptBefore;
        }
        if (evaluated) {
            expected = AnswerCommand(model, evaluated->substr(1));
            ++commands;
        }
        if (library != model.library) drifted(pass, options.seed, "the library differs from the model's");
        const std::string errors = err.str();
        warnings += count(errors, "[WARNING]");
        errorLines += count(errors, "[ERROR]");
        if (match) ++matches;

        if (windowTrouble(kind)) {
            // Whole lines in order or none; the rest is owed to a later pass.
            const std::vector<std::string>& sent = chat->sentLines;
            if (sent.size() > expected.size() || !std::equal(sent.begin(), sent.end(), expected.begin())) {
                drifted(pass, options.seed, "a reply was cut short, reordered or sent twice:\n" + log);
            }
            owed.assign(expected.begin() + static_cast<std::ptrdiff_t>(sent.size()), expected.end());
            if (!sent.empty()) lastReply = sent.back();
        } else if (injected) {
            // What a platform failure let through cannot be told: the soak
            // takes what the responder held back, and its count of answers.
            owed = state.heldBackLines;
            lastReply.reset();
        } else {
            if (!match && !resend && !keptBefore && (!log.empty() || !errors.empty())) {
                drifted(pass, options.seed, "a mismatch printed");
            }
            if (keptBefore && (read || !evaluated)) {
                drifted(pass, options.seed, "a kept command was not answered first:\n" + log);
            }
            if (match && !resend && !ownReply && !keptBefore && read != SimUtf8(bubble)) {
                drifted(pass, options.seed, "the bubble was not read:\n" + log);
            }
            if (ownReply && (log.find("[INFO]消息首位") != std::string::npos ||
                             count(log, "[INFO]消息与上一条回复相同 跳过\n\n") > 1)) {
                drifted(pass, options.seed, "the responder's own reply was taken for a message:\n" + log);
            }
            if (!errors.empty()) {
                drifted(pass, options.seed, "standard error without a failure: " + errors);
            }
            if (chat->sentLines != expected) drifted(pass, options.seed, "the replies typed differ:\n" + log);
            if (match && !resend && SimClipboardUnicode() != u"顶替") drifted(pass, options.seed, "no placeholder");
            if (!expected.empty()) ++verified;
            if (!expected.empty()) lastReply = expected.back();
            owed.clear();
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
    std::printf("  first keys of a reply dropped by the client: %" PRIu64 "\n", swallowedPuts);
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
