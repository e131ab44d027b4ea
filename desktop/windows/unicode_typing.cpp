// Types text into the focused window as Unicode key events, one UTF-16 code
// unit at a time, pressing End after each so the caret stays at the end.
#include <cstring>

#include "desktop/input.h"
#include "input_batches.h"

// False when mayGoOn stopped the typing before a code unit, or when the
// platform refused a batch: the rest would make a garbled text, so typing
// stops after that code unit (its key-up and End still go, so that no key is
// left down).
static bool typeUnits(const WideString& text, const TypingGuard* mayGoOn) {
    if (text.empty()) return true;
    INPUT record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    for (WideChar unit : text) {
        if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
        record.ki.wScan = static_cast<WORD>(unit);
        record.ki.wVk = 0;
        record.ki.time = 0;
        record.ki.dwExtraInfo = 0;
        record.ki.dwFlags = KEYEVENTF_UNICODE;
        bool inserted = InsertBatch(&record, 1);
        record.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        inserted = InsertBatch(&record, 1) && inserted;
        inserted = InsertKeyPress(VK_END, true) && inserted;
        if (!inserted) {
            ReportKeyboardInputFailure();
            return false;
        }
    }
    return true;
}

void SendUnicodeTextW(const WideString& text) { typeUnits(text, nullptr); }

void SendUnicodeText(const std::string& utf8Text) { SendUnicodeTextW(UTF8ToWide(utf8Text)); }

bool SendUnicodeTextGuarded(const std::string& utf8Text, const TypingGuard& mayGoOn) {
    return typeUnits(UTF8ToWide(utf8Text), &mayGoOn);
}

// Typed text asks nothing of the clipboard.
void InputBoxReadBack(bool) {}
