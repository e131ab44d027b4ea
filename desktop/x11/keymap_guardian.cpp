/*
 * Keeps a helper process ready to undo keyboard changes when the program ends before doing so
 * itself. TellGuardianLent turns a KeyboardRestore into bytes and sends them over a socket,
 * starting the helper when there is none. At the other end runGuardian collects the bytes, has
 * parseLent rebuild the restore, and remembers the latest one until a given-back message cancels
 * it. When the socket closes, giveBack applies whatever is still remembered. Both sides are the
 * same executable, and becomeGuardianIfAsked decides at start-up which one a process is.
 */
#include "keymap_guardian.h"

#include <X11/XKBlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

extern char** environ;

namespace {
// The messages on the socket: a kind, and for lent keys a header followed by
// each block's header and keysyms.
enum : std::uint32_t { lentMessage = 'L', givenBackMessage = 'B', serverLostMessage = 'F' };

// Sent as raw bytes: both ends run the same executable, so field sizes and byte order agree. The
// kind must stay first, because runGuardian reads the first four bytes of any message before it
// knows which one it has.
struct LentHeader {
    std::uint32_t kind;
    std::int32_t capsLockWasOn;
    std::int32_t width;
    std::int32_t blocks;
};

struct BlockHeader {
    std::int32_t firstKeycode;
    std::int32_t count;
};
}  // namespace

static constexpr const char* guardianFlag = "--tessuvo-keymap-guardian";
// The first number after the standard streams. The guardian is not told the number, so
// startGuardian must put the socket exactly here.
static constexpr int guardianSocketFd = 3;

// The program's end of the socket, -1 while no guardian runs.
static int guardianSocket = -1;

// ---- The guardian process ----

static int quietIoError(Display*) { _exit(0); }
// Xlib's default handler would end the process at the first refused request; with this one the
// remaining blocks and Caps Lock are still tried.
static int ignoreXError(Display*, XErrorEvent*) { return 0; }

static void giveBack(const KeyboardRestore& restore) {
    XSetIOErrorHandler(quietIoError);
    XSetErrorHandler(ignoreXError);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;  // the server is gone, and the keymap with it
    for (const KeysymBlock& block : restore.blocks) {
        XChangeKeyboardMapping(display, block.firstKeycode, restore.width, const_cast<KeySym*>(block.keysyms.data()),
                               block.count);
    }
    // Caps Lock is locked only if it is off now. The mask limits the change to that one modifier,
    // so Num Lock and the others keep their state.
    XkbStateRec state{};
    if (restore.capsLockWasOn && XkbGetState(display, XkbUseCoreKbd, &state) == Success &&
        (state.locked_mods & LockMask) == 0) {
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

// A whole lent message at the start of pending: its size, or 0 while more is
// to come. False for a message no program sends.
static bool parseLent(const std::string& pending, KeyboardRestore& restore, std::size_t& size) {
    // Size 0 with a true result means "wait": the caller keeps the bytes and parses again from the
    // start once more have come. The restore is written only when the message is whole.
    size = 0;
    if (pending.size() < sizeof(LentHeader)) return true;
    LentHeader header{};
    std::memcpy(&header, pending.data(), sizeof header);
    // These limits come before any size is computed: a negative number would turn into a huge
    // size_t below, and with them a block has at most 256 * 256 keysyms.
    if (header.width < 0 || header.width > 256 || header.blocks < 0 || header.blocks > 256) return false;
    KeyboardRestore parsed;
    parsed.width = header.width;
    parsed.capsLockWasOn = header.capsLockWasOn != 0;
    std::size_t at = sizeof header;
    for (int i = 0; i < header.blocks; ++i) {
        if (pending.size() < at + sizeof(BlockHeader)) return true;
        BlockHeader block{};
        std::memcpy(&block, pending.data() + at, sizeof block);
        if (block.count < 0 || block.count > 256) return false;
        at += sizeof block;
        std::size_t keysyms = static_cast<std::size_t>(block.count) * static_cast<std::size_t>(header.width);
        // With 8-byte keysyms, a message with one block of 10 keycodes and width 4 is whole at 16
        // + 8 + 40 * 8 = 344 bytes.
        if (pending.size() < at + keysyms * sizeof(KeySym)) return true;
        KeysymBlock kept{block.firstKeycode, block.count, std::vector<KeySym>(keysyms, NoSymbol)};
        std::memcpy(kept.keysyms.data(), pending.data() + at, keysyms * sizeof(KeySym));
        at += keysyms * sizeof(KeySym);
        parsed.blocks.push_back(std::move(kept));
    }
    restore = std::move(parsed);
    size = at;
    return true;
}

// Reads the program's messages until the socket closes; gives back what is
// lent then.
[[noreturn]] static void runGuardian() {
    // setsid fails for the leader of a process group; the forked child is not one.
    setsid();
    if (chdir("/") != 0) {
        // Only so that it keeps no folder busy.
    }
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) signal(sig, SIG_IGN);
    std::string pending;
    KeyboardRestore lent;
    bool isLent = false;
    char chunk[4096];
    for (;;) {
        ssize_t got = read(guardianSocketFd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        // The kernel closes the program's end however the program dies, so end of file is the one
        // sign that covers every ending.
        if (got <= 0) break;
        pending.append(chunk, static_cast<std::size_t>(got));
        // A stream socket keeps no message boundaries: one read may bring several messages or only
        // part of one.
        for (;;) {
            if (pending.size() < sizeof(std::uint32_t)) break;
            std::uint32_t kind = 0;
            std::memcpy(&kind, pending.data(), sizeof kind);
            if (kind == serverLostMessage) _exit(0);
            if (kind == givenBackMessage) {
                isLent = false;
                pending.erase(0, sizeof kind);
                continue;
            }
            std::size_t size = 0;
            KeyboardRestore restore;
            if (kind != lentMessage || !parseLent(pending, restore, size)) _exit(1);  // not from the program
            if (size == 0) break;
            // A new message replaces the previous one and adds nothing to it, so each must
            // describe everything that is to be given back.
            lent = std::move(restore);
            isLent = true;
            pending.erase(0, size);
        }
    }
    if (isLent) giveBack(lent);
    _exit(0);
}

// Runs before main and before other static initialisation in a process started
// as the guardian: the starter forks the guardian off and ends at once.
__attribute__((constructor(101))) static void becomeGuardianIfAsked(int argc, char** argv, char**) {
    if (argc < 2 || std::strcmp(argv[1], guardianFlag) != 0) return;
    pid_t guardian = fork();
    // The exit code tells startGuardian whether the fork worked. _exit skips the destructors and
    // exit handlers of a program that never reached main.
    if (guardian != 0) _exit(guardian > 0 ? 0 : 1);
    runGuardian();
}

// ---- The program's side ----

static bool sendAll(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a guardian that has ended would raise SIGPIPE in the
        // program; this way it is a plain failure.
        ssize_t sent = send(guardianSocket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

static void forgetGuardian() {
    if (guardianSocket >= 0) close(guardianSocket);
    guardianSocket = -1;
}

static bool startGuardian() {
    int ends[2];
    // Close-on-exec matters for the program's end: a copy inherited by the guardian or by another
    // child would keep the socket open, and the guardian would never see it close.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    int theirs = ends[1];
    if (theirs <= guardianSocketFd) {
        // A standard stream that was closed, which the child opens anew, or the
        // number itself, which dup2 would leave close-on-exec.
        theirs = fcntl(ends[1], F_DUPFD_CLOEXEC, guardianSocketFd + 1);
        // The original is closed even when the duplication failed; theirs is then -1, which skips
        // the spawn below but not the cleanup.
        close(ends[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream = 0; stream < 3; ++stream) {
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // The copy that dup2 makes is not close-on-exec, so it alone of the pair survives into the new
    // image.
    posix_spawn_file_actions_adddup2(&actions, theirs, guardianSocketFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    // A signal mask and ignored signals pass through exec. The program may be holding signals back
    // at this moment, and the guardian must not inherit that.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string responder = std::to_string(getpid());
    char* arguments[] = {const_cast<char*>("tessuvo-keymap-guardian"), const_cast<char*>(guardianFlag),
                         responder.data(), nullptr};
    pid_t starter = -1;
    int spawned = theirs < 0 ? -1
                             : posix_spawn(&starter, "/proc/self/exe", &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (theirs >= 0) close(theirs);
    int status = 0;
    pid_t ended = -1;
    if (spawned == 0) {
        do {
            ended = waitpid(starter, &status, 0);
        } while (ended < 0 && errno == EINTR);
    }
    // Success means that the guardian has been forked, not that it reads yet; what is sent before
    // then waits in the socket's buffer.
    bool started = ended == starter && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!started) {
        close(ends[0]);
        return false;
    }
    guardianSocket = ends[0];
    return true;
}

bool TellGuardianLent(const KeyboardRestore& restore) {
    LentHeader header{lentMessage, restore.capsLockWasOn ? 1 : 0, restore.width,
                      static_cast<std::int32_t>(restore.blocks.size())};
    std::string message(reinterpret_cast<const char*>(&header), sizeof header);
    for (const KeysymBlock& block : restore.blocks) {
        BlockHeader blockHeader{block.firstKeycode, block.count};
        message.append(reinterpret_cast<const char*>(&blockHeader), sizeof blockHeader);
        // The length comes from the vector, but parseLent computes it from count * width. Each
        // block must hold exactly that many keysyms, or the guardian misreads all that follows.
        message.append(reinterpret_cast<const char*>(block.keysyms.data()), block.keysyms.size() * sizeof(KeySym));
    }
    // A guardian that ended (it never should) is started anew, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (guardianSocket < 0 && !startGuardian()) return false;
        if (sendAll(message.data(), message.size())) return true;
        // A new guardian gets the whole message from its first byte, even if the old one took part
        // of it.
        forgetGuardian();
    }
    return false;
}

void TellGuardianGivenBack() {
    if (guardianSocket < 0) return;
    std::uint32_t kind = givenBackMessage;
    // No new guardian is started here: it would have nothing to give back. The next
    // TellGuardianLent starts one.
    if (!sendAll(&kind, sizeof kind)) forgetGuardian();
}

void TellGuardianServerLost() {
    if (guardianSocket < 0) return;
    std::uint32_t kind = serverLostMessage;
    send(guardianSocket, &kind, sizeof kind, MSG_NOSIGNAL);
}
