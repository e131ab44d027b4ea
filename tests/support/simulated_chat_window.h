#pragma once
// The chat window as far as the polling cycle relies on it, on the simulated
// desktop: the probe pixel shows the calibrated colour while a bubble is there;
// Ctrl+C copies the selected bubble's text onto the clipboard a little later,
// as a real client does (a read before the pause after Ctrl+C finds the old
// content); Unicode key events type into the input box, Ctrl+A selects it,
// Ctrl+C copies the selection there once the box has been clicked into (an
// empty box copies nothing), Ctrl+End clears the selection, Delete empties it,
// and Enter sends it. With a scripted top-level window, it takes only the keys
// that reach that window.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_control.h"

struct SimulatedChatWindow {
    // What successive copies take, one each; a copy finds nothing once they
    // are used up, and a copy lost to a held clipboard takes none.
    std::deque<std::u16string> bubbles;
    std::uint64_t copyDelayMs = 50;
    std::u16string inputBox;
    bool inputSelected = false;          // Ctrl+A selected the input box's text
    bool inInputBox = false;             // the last click went into the input box, not to the probe
    std::uintptr_t window = 0;           // its top-level window; 0: takes every key
    bool enterSends = true;              // false: Enter breaks the line (Ctrl+Enter would send)
    std::vector<std::string> sentLines;  // UTF-8, in the order sent
    // Copying the input box's selection takes this long.
    std::uint64_t boxCopyDelayMs = 5;
    // Asked for every typed code unit, counted from 0 since the window opened:
    // true drops it (a busy client, a swallowed paste).
    std::function<bool(std::size_t unit)> dropsUnit;
    std::size_t unitsTyped = 0;
    // A sent line shows below the newest bubble, so the probe shows the
    // background; the next message comes this long later (nullopt: the probe
    // never changes).
    std::optional<std::uint64_t> nextMessageAfterSendMs;
    POINT probe{0, 0};
    COLORREF bubbleColour = 0;
};

inline bool IsCtrlChord(const std::vector<INPUT>& records, WORD key) {
    return records.size() == 4 && records[0].type == INPUT_KEYBOARD && records[0].ki.wVk == VK_CONTROL &&
           records[1].ki.wVk == key && records[0].ki.dwFlags == 0 && records[1].ki.dwFlags == 0;
}
inline bool IsCtrlC(const std::vector<INPUT>& records) { return IsCtrlChord(records, 0x43); }

// What the input box's Ctrl+C does: the selection goes on the clipboard a moment later.
inline void CopyTheBoxLater(const std::weak_ptr<SimulatedChatWindow>& weak) {
    auto chat = weak.lock();
    if (!chat->inputSelected || chat->inputBox.empty()) return;
    const std::u16string selected = chat->inputBox;
    SimAt(Sim().nowMs + chat->boxCopyDelayMs, [selected] {
        if (!Sim().clipboardHeldElsewhere) SimSetClipboardUnicode(selected);
    });
}

inline void SendTheBox(SimulatedChatWindow& chat) {
    chat.sentLines.push_back(SimUtf8(chat.inputBox));
    chat.inputBox.clear();
    if (!chat.nextMessageAfterSendMs) return;
    Sim().pixels[{chat.probe.x, chat.probe.y}] = 0x00FFFFFF;
    const POINT probe = chat.probe;
    const COLORREF colour = chat.bubbleColour;
    SimAt(Sim().nowMs + *chat.nextMessageAfterSendMs, [probe, colour] { Sim().pixels[{probe.x, probe.y}] = colour; });
}

// Puts the window on the simulated desktop: its probe pixel at probe shows
// colour, and its input follows the inserted records.
inline std::shared_ptr<SimulatedChatWindow> OpenChatWindow(POINT probe, COLORREF colour,
                                                           std::deque<std::u16string> bubbles = {}) {
    Sim().pixels[{probe.x, probe.y}] = colour;
    auto window = std::make_shared<SimulatedChatWindow>();
    window->bubbles = std::move(bubbles);
    window->probe = probe;
    window->bubbleColour = colour;
    // Held weakly: the hook lives in the simulation, the window with its owner.
    std::weak_ptr<SimulatedChatWindow> weak = window;
    Sim().onSendInput = [weak](const std::vector<INPUT>& records) {
        auto chat = weak.lock();
        if (!chat) return;
        const std::vector<std::uintptr_t>& reached = Sim().batches.back().reached;
        if (!records.empty() && records[0].type == INPUT_MOUSE && (records[0].mi.dwFlags & MOUSEEVENTF_LEFTDOWN)) {
            if (chat->window == 0 || reached[0] == chat->window) {
                chat->inInputBox = Sim().cursor.x != chat->probe.x || Sim().cursor.y != chat->probe.y;
            }
        }
        if (chat->window != 0 && (records.empty() || records[0].type != INPUT_KEYBOARD || reached[0] != chat->window)) {
            return;
        }
        if (IsCtrlChord(records, 0x41)) {
            chat->inputSelected = true;
            return;
        }
        if (IsCtrlChord(records, VK_END)) {
            chat->inputSelected = false;
            return;
        }
        if (IsCtrlC(records) && chat->inInputBox) {
            CopyTheBoxLater(weak);
            return;
        }
        if (IsCtrlC(records)) {
            SimAt(Sim().nowMs + chat->copyDelayMs, [weak] {
                auto later = weak.lock();
                // The client cannot open a clipboard that another program holds.
                if (!later || later->bubbles.empty() || Sim().clipboardHeldElsewhere) return;
                SimSetClipboardUnicode(later->bubbles.front());
                later->bubbles.pop_front();
            });
            return;
        }
        for (const INPUT& record : records) {
            if (record.type != INPUT_KEYBOARD || (record.ki.dwFlags & KEYEVENTF_KEYUP) != 0) continue;
            if (chat->inputSelected && (record.ki.dwFlags & KEYEVENTF_UNICODE) == 0 && record.ki.wVk == 0x2E) {
                chat->inputBox.clear();  // Delete
            } else if ((record.ki.dwFlags & KEYEVENTF_UNICODE) != 0) {
                if (chat->dropsUnit && chat->dropsUnit(chat->unitsTyped++)) continue;
                if (chat->inputSelected) chat->inputBox.clear();
                chat->inputBox += static_cast<char16_t>(record.ki.wScan);
            } else if (record.ki.wVk == VK_RETURN && !chat->enterSends) {
                chat->inputBox += u'\n';
            } else if (record.ki.wVk == VK_RETURN) {
                SendTheBox(*chat);
            }
            if (record.ki.wVk != VK_END) chat->inputSelected = false;
        }
    };
    return window;
}
