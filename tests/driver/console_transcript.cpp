#include "console_transcript.h"

#include <iostream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <vector>

#include "sim/sim_control.h"

struct TextSegment {
    bool standardError = false;
    std::string text;
    // Places the text among the calls: with a value of 3, calls 0 to 2 are rendered before it.
    std::size_t callsBefore = 0;  // simulated platform calls made before it was flushed
};

// A buffered recorder: text reaches the transcript only on a flush (or when the
// buffer is full), so text that the program forgets to flush before a wait
// shows up after that wait.
class RecordingBuffer : public std::streambuf {
public:
    RecordingBuffer(bool standardError, std::vector<TextSegment>& segments)
        : standardError_(standardError), segments_(segments) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    // Saves text that was never flushed. It writes into the segment list, which must still exist
    // at that point.
    ~RecordingBuffer() override { sync(); }

protected:
    int sync() override {
        // A flush with nothing pending adds no segment.
        if (pptr() != pbase()) {
            segments_.push_back({standardError_, std::string(pbase(), pptr()), Sim().calls.size()});
            setp(buffer_, buffer_ + sizeof buffer_);
        }
        return 0;
    }
    // Called when the buffer is full: the 4096 characters become a segment, and ch starts the
    // emptied buffer. With eof there is no character to store, and not_eof still returns a value
    // that means success.
    int_type overflow(int_type ch) override {
        sync();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

private:
    bool standardError_;
    std::vector<TextSegment>& segments_;
    char buffer_[4096];
};

struct ConsoleTranscript {
    // Declared before the two buffers, so it is built before them and destroyed after them; their
    // destructors still append to it.
    std::vector<TextSegment> segments;
    RecordingBuffer out{false, segments};
    RecordingBuffer err{true, segments};
    std::istringstream in;
    std::streambuf* savedOut = nullptr;
    std::streambuf* savedErr = nullptr;
    std::streambuf* savedIn = nullptr;
};

// Puts the saved buffers back before the delete, because the global streams must not point to
// destroyed ones.
static void EndCapture(ConsoleTranscript* capture) {
    std::cout.rdbuf(capture->savedOut);
    std::cerr.rdbuf(capture->savedErr);
    std::cin.rdbuf(capture->savedIn);
    std::cin.clear();
    delete capture;
}

// The capture lasts as long as the returned pointer, whose deleter is EndCapture. Nested captures
// must end in reverse order, since each restores the buffers it found.
std::unique_ptr<ConsoleTranscript, void (*)(ConsoleTranscript*)> CaptureConsole(
    const std::string& standardInput) {
    auto* capture = new ConsoleTranscript;
    capture->in.str(standardInput);
    capture->savedOut = std::cout.rdbuf(&capture->out);
    capture->savedErr = std::cerr.rdbuf(&capture->err);
    capture->savedIn = std::cin.rdbuf(capture->in.rdbuf());
    std::cin.clear();
    return {capture, EndCapture};
}

// Renders the desktop actions of the calls [from, to) into out; typing shows as
// the text typed, its key-up and End presses left out.
struct ActionRenderer {
    // Pairs the n-th SendInput call with the n-th recorded batch. It carries over from one Render
    // call to the next, so a single renderer must see all calls in order.
    std::size_t nextBatch = 0;
    std::u16string typing;  // code units typed since the last other action

    void FlushTyping(std::string& out) {
        if (typing.empty()) return;
        out += "<type " + SimUtf8(typing) + ">";
        typing.clear();
    }

    void RenderBatch(const SimInputBatch& batch, std::string& out) {
        const auto& r = batch.records;
        if (batch.inserted < r.size()) {
            FlushTyping(out);
            out += "<refused>";
            return;
        }
        if (r.size() == 1 && r[0].type == INPUT_KEYBOARD && (r[0].ki.dwFlags & KEYEVENTF_UNICODE)) {
            if (!(r[0].ki.dwFlags & KEYEVENTF_KEYUP)) typing += static_cast<char16_t>(r[0].ki.wScan);
            return;
        }
        if (r.size() == 2 && r[0].type == INPUT_KEYBOARD && r[0].ki.wVk == VK_END) return;
        FlushTyping(out);
        if (r.size() == 2 && r[0].type == INPUT_MOUSE && r[0].mi.dwFlags == MOUSEEVENTF_LEFTDOWN &&
            r[1].mi.dwFlags == MOUSEEVENTF_LEFTUP) {
            out += "<click>";
        } else if (r.size() == 4 && r[0].type == INPUT_KEYBOARD && r[0].ki.wVk == VK_CONTROL &&
                   r[1].ki.wVk == 0x43) {
            out += "<Ctrl+C>";
        } else if (r.size() == 4 && r[0].type == INPUT_KEYBOARD && r[0].ki.wVk == VK_CONTROL &&
                   r[1].ki.wVk == 0x41) {
            out += "<Ctrl+A>";
        } else if (r.size() == 4 && r[0].type == INPUT_KEYBOARD && r[0].ki.wVk == VK_CONTROL &&
                   r[1].ki.wVk == VK_END) {
            out += "<Ctrl+End>";
        } else if (r.size() == 2 && r[0].type == INPUT_KEYBOARD && r[0].ki.wVk == 0x2E) {
            out += "<Delete>";
        } else if (r.size() == 2 && r[0].type == INPUT_KEYBOARD && r[0].ki.wVk == VK_RETURN &&
                   r[0].ki.dwFlags == 0 && r[1].ki.dwFlags == KEYEVENTF_KEYUP) {
            out += "<Enter>";
        } else {
            out += "<input?>";
        }
    }

    void Render(std::size_t from, std::size_t to, std::string& out) {
        const auto& calls = Sim().calls;
        for (std::size_t i = from; i < to && i < calls.size(); ++i) {
            const SimCall& call = calls[i];
            if (call.name == "SendInput") {
                if (nextBatch < Sim().batches.size()) RenderBatch(Sim().batches[nextBatch], out);
                ++nextBatch;
                continue;
            }
            // Other calls are left out and do not interrupt the typed text.
            if (call.name == "Sleep" || call.name == "system" || call.name == "SetCursorPos") {
                FlushTyping(out);
                out += "<" + call.name + " " + call.arguments + ">";
            }
        }
        // Typing does not continue across ranges, so console text flushed in the middle splits it
        // into two entries.
        FlushTyping(out);
    }
};

std::string Transcript(const ConsoleTranscript& capture) {
    std::string out;
    ActionRenderer actions;
    std::size_t callsRendered = 0;
    bool inError = false;
    // Closes an open <err> only if something was rendered. Two error texts with just unrendered
    // calls between them share one <err>, while a Sleep between them gives </err><Sleep 10><err>.
    auto renderActionsUpTo = [&](std::size_t calls) {
        std::string rendered;
        actions.Render(callsRendered, calls, rendered);
        callsRendered = calls;
        if (rendered.empty()) return;
        if (inError) out += "</err>";
        inError = false;
        out += rendered;
    };
    for (const TextSegment& segment : capture.segments) {
        renderActionsUpTo(segment.callsBefore);
        if (segment.standardError != inError) {
            out += inError ? "</err>" : "<err>";
            inError = segment.standardError;
        }
        out += segment.text;
    }
    // Shows the calls made after the last flush. Text still waiting in a buffer is not included.
    renderActionsUpTo(Sim().calls.size());
    if (inError) out += "</err>";
    return out;
}

// Consumes what it returns, so a second call yields an empty string.
std::string UnreadInput(ConsoleTranscript& capture) {
    return {std::istreambuf_iterator<char>(capture.in.rdbuf()), std::istreambuf_iterator<char>()};
}
