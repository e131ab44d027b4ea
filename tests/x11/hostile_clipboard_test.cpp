// Owners and requestors that break the clipboard's rules: every read ends
// within its bound in time and memory, holds nothing afterwards, and the next
// read or write works. The reads run in the helper program, whose peak memory
// is its own.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "desktop/clipboard.h"
#include "desktop/input.h"
#include "x11_test_support.h"

using namespace std::chrono_literals;

namespace {
enum class Hostility {
    incrForever,      // INCR pieces of 256 KiB for as long as they are taken
    incrForeverSlow,  // INCR pieces of 1 KiB, each 700 ms after the last was taken
    incrStalls,       // two INCR pieces, then nothing
    diesMidTransfer,  // one INCR piece, then the owner's connection closes
    giantProperty,    // a plain text, then 36 MiB in one property
    format32,         // the text in 32-bit items
    format16,         // the text in 16-bit items
    wrongType,        // the text with the type ATOM
};

// Errors on the hostile owner's connection (the requestor's window is gone)
// are expected; any other goes to the handler that was there before.
Display* hostileDisplay = nullptr;
XErrorHandler handlerBefore = nullptr;

int ignoreHostileErrors(Display* display, XErrorEvent* event) {
    if (display == hostileDisplay) return 0;
    return handlerBefore != nullptr ? handlerBefore(display, event) : 0;
}

// An owner of CLIPBOARD on a connection and thread of its own, answering
// every request in its hostile way.
class HostileOwner {
public:
    explicit HostileOwner(Hostility hostility) : hostility_(hostility) {
        KeepXServerUp();
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return;
        hostileDisplay = display_;
        handlerBefore = XSetErrorHandler(ignoreHostileErrors);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        incr_ = XInternAtom(display_, "INCR", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        owning_ = XGetSelectionOwner(display_, clipboard_) == window_;
        thread_ = std::thread([this] { run(); });
    }
    ~HostileOwner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_ != nullptr) XCloseDisplay(display_);
        XSetErrorHandler(handlerBefore);
        hostileDisplay = nullptr;
    }
    bool owning() const { return owning_; }
    // Whether the hostile answer waits for the next request (the giant
    // property is written).
    bool prepared() const { return prepared_; }

private:
    void run() {
        while (!stop_) {
            while (display_ != nullptr && XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) answer(event.xselectionrequest);
                if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
                    event.xproperty.window == requestor_ && event.xproperty.atom == property_) {
                    taken_ = std::chrono::steady_clock::now();
                    waiting_ = true;
                }
            }
            if (display_ == nullptr) break;
            if (waiting_ && std::chrono::steady_clock::now() - taken_ >= pieceDelay()) {
                waiting_ = false;
                nextPiece();
                if (display_ == nullptr) break;
            }
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 10);
        }
    }

    std::chrono::milliseconds pieceDelay() const {
        return hostility_ == Hostility::incrForeverSlow ? 700ms : 0ms;
    }

    void answer(const XSelectionRequestEvent& request) {
        const std::string text = "/hello bot";
        Atom type = request.target;
        switch (hostility_) {
            case Hostility::giantProperty:
                // Writing the giant property may take longer than the 1 s the
                // reader gives an answer on a busy machine: it is written
                // after the first read, which is answered plainly, has taken
                // its text off the (kept) window, and the second request
                // finds it there.
                if (requestor_ == 0) {
                    requestor_ = request.requestor;
                    property_ = request.property;
                    type_ = type;
                    XSelectInput(display_, requestor_, PropertyChangeMask);
                    XChangeProperty(display_, requestor_, property_, type, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<int>(text.size()));
                }
                break;
            case Hostility::format32: {
                std::vector<long> items(text.begin(), text.end());
                XChangeProperty(display_, request.requestor, request.property, type, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
                break;
            }
            case Hostility::format16: {
                std::vector<short> items(text.begin(), text.end());
                XChangeProperty(display_, request.requestor, request.property, type, 16, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
                break;
            }
            case Hostility::wrongType:
                XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                break;
            default: {
                // INCR: the requestor deletes the property to ask for each piece.
                requestor_ = request.requestor;
                property_ = request.property;
                type_ = type;
                XSelectInput(display_, requestor_, PropertyChangeMask);
                long size = 1000;
                XChangeProperty(display_, requestor_, property_, incr_, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
                break;
            }
        }
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.property = request.property;
        reply.time = request.time;
        XEvent wrapped{};
        wrapped.xselection = reply;
        XSendEvent(display_, request.requestor, False, NoEventMask, &wrapped);
        XFlush(display_);
    }

    void nextPiece() {
        if (hostility_ == Hostility::giantProperty) {
            writeGiantProperty();
            return;
        }
        ++pieces_;
        if (hostility_ == Hostility::incrStalls && pieces_ > 2) return;
        if (hostility_ == Hostility::diesMidTransfer && pieces_ > 1) {
            XCloseDisplay(display_);
            display_ = nullptr;
            return;
        }
        std::string piece(hostility_ == Hostility::incrForeverSlow ? 1024 : 256 * 1024, 'i');
        XChangeProperty(display_, requestor_, property_, type_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
        XFlush(display_);
    }

    // Just above the 32 MiB bound, in requests of 12 MiB.
    void writeGiantProperty() {
        std::string piece(12u << 20, 'g');
        for (std::size_t sent = 0; sent <= (32u << 20); sent += piece.size()) {
            XChangeProperty(display_, requestor_, property_, type_, 8, sent == 0 ? PropModeReplace : PropModeAppend,
                            reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
        }
        XSelectInput(display_, requestor_, NoEventMask);
        XSync(display_, False);
        prepared_ = true;
    }

    Hostility hostility_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0;
    Atom incr_ = 0;
    bool owning_ = false;
    std::atomic<bool> prepared_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    Window requestor_ = 0;
    Atom property_ = 0;
    Atom type_ = 0;
    bool waiting_ = false;
    int pieces_ = 0;
    std::chrono::steady_clock::time_point taken_;
};

// xclip owning CLIPBOARD with a plain text, for the read after the hostile one.
struct PlainOwner {
    pid_t pid = -1;
    PlainOwner() {
        Display* display = XOpenDisplay(nullptr);
        Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        Window before = XGetSelectionOwner(display, clipboard);
        pid = fork();
        if (pid == 0) {
            int in[2];
            if (pipe(in) != 0) _exit(126);
            if (write(in[1], "/hello bot", 10) != 10) _exit(126);
            close(in[1]);
            dup2(in[0], 0);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execlp("xclip", "xclip", "-quiet", "-i", "-selection", "clipboard", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && XGetSelectionOwner(display, clipboard) == before; ++i) std::this_thread::sleep_for(10ms);
        XCloseDisplay(display);
    }
    ~PlainOwner() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

struct HostileCase {
    const char* name;
    Hostility hostility;
    const char* failure;
};

class HostileOwnerTest : public ::testing::TestWithParam<HostileCase> {};
}  // namespace

// The read's bound in time: 3 s in all, with some room for a slow machine.
static constexpr auto readBound = 3500ms;
// Its bound in memory: the helper's peak resident memory, with the 32 MiB
// text bound and one fetched piece of 4 MiB, stays well below this.
static constexpr long peakBoundKib = 96 * 1024;

// One read of the helper: its result line, time in ms and peak memory in KiB.
static void readIn(HelperProcess& helper, std::string& result, long& milliseconds, long& peakKib) {
    ASSERT_EQ(write(helper.input, "\n", 1), 1);
    result = ReadLineFrom(helper.output, 10s);
    std::string elapsed = ReadLineFrom(helper.output, 1s);
    std::string peak = ReadLineFrom(helper.output, 1s);
    ASSERT_EQ(elapsed.rfind("ms ", 0), 0u) << elapsed;
    ASSERT_EQ(peak.rfind("peak-kib ", 0), 0u) << peak;
    milliseconds = std::stol(elapsed.substr(3));
    peakKib = std::stol(peak.substr(9));
}

TEST_P(HostileOwnerTest, TheReadFailsWithinItsBoundsAndTheNextOneWorks) {
    const HostileCase& hostile = GetParam();
    HelperProcess helper = StartHelper({"read-per-line"});
    ASSERT_GT(helper.pid, 0);
    std::string result;
    long milliseconds = 0;
    long peakKib = 0;
    {
        HostileOwner owner(hostile.hostility);
        ASSERT_TRUE(owner.owning());
        if (hostile.hostility == Hostility::giantProperty) {
            readIn(helper, result, milliseconds, peakKib);
            EXPECT_EQ(result, "read 1 /hello bot");
            for (int i = 0; i < 1000 && !owner.prepared(); ++i) std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(owner.prepared());
        }
        readIn(helper, result, milliseconds, peakKib);
        EXPECT_EQ(result, std::string("read 0 ") + hostile.failure);
        EXPECT_LT(milliseconds, readBound.count());
        EXPECT_LT(peakKib, peakBoundKib);
        std::cout << "[ figure   ] " << hostile.name << ": " << milliseconds << " ms, peak " << peakKib << " KiB"
                  << std::endl;
    }
    PlainOwner plain;
    readIn(helper, result, milliseconds, peakKib);
    EXPECT_EQ(result, "read 1 /hello bot");
    close(helper.input);
    helper.input = -1;
    EXPECT_TRUE(WIFEXITED(WaitForHelper(helper, 5s)));
}

INSTANTIATE_TEST_SUITE_P(
    Owners, HostileOwnerTest,
    ::testing::Values(HostileCase{"incrForever", Hostility::incrForever, "剪贴板文本过大"},
                      HostileCase{"incrForeverSlow", Hostility::incrForeverSlow, "读取剪贴板超时"},
                      HostileCase{"incrStalls", Hostility::incrStalls, "读取剪贴板超时"},
                      HostileCase{"diesMidTransfer", Hostility::diesMidTransfer, "读取剪贴板超时"},
                      HostileCase{"giantProperty", Hostility::giantProperty, "剪贴板文本过大"},
                      HostileCase{"format32", Hostility::format32, "剪贴板内容非文本格式"},
                      HostileCase{"format16", Hostility::format16, "剪贴板内容非文本格式"},
                      HostileCase{"wrongType", Hostility::wrongType, "剪贴板内容非文本格式"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// A requestor that names the owner thread's own window for a text sent in
// pieces, and never takes one: once the thread gives the transfer up, it must
// still see the events of its window, and the next write and read work.
TEST(HostileRequestorTest, ARequestorNamingTheOwnersWindowLeavesLaterWritesWorking) {
    ASSERT_TRUE(CopyTextToClipboard(UTF8ToWide(std::string(300 * 1024, 'r'))));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Window ours = XGetSelectionOwner(display, clipboard);
    ASSERT_NE(ours, 0u);
    XConvertSelection(display, clipboard, XInternAtom(display, "UTF8_STRING", False),
                      XInternAtom(display, "HOSTILE", False), ours, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    // The thread gives a transfer up after 5 s without progress.
    std::this_thread::sleep_for(7s);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CopyTextToClipboard(UTF8ToWide("after")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(CommandOutput("timeout 5 xclip -o -selection clipboard"), "after");
}
