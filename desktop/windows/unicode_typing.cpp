// Types text into the focused window as Unicode key events, one UTF-16 code
// unit at a time, pressing End after each so the caret stays at the end.
#include <cstring>

#include "desktop/input.h"
#include "input_batches.h"

// False when mayGoOn stopped the typing before a code unit.
static bool typeUnits(const WideString& text, const TypingGuard* mayGoOn) {
    if (text.empty()) return true;
    INPUT record;
    std::memset(&record, 0, sizeof record);
    record.type = INPUT_KEYBOARD;
    // The rest of the text is still sent after a refused batch; one warning
    // then stands for the whole text.
    bool allInserted = true;
    bool complete = true;
    for (WideChar unit : text) {
        if (mayGoOn != nullptr && !(*mayGoOn)()) {
            complete = false;
            break;
        }
        record.ki.wScan = static_cast<WORD>(unit);
        record.ki.wVk = 0;
        record.ki.time = 0;
        record.ki.dwExtraInfo = 0;
        record.ki.dwFlags = KEYEVENTF_UNICODE;
        allInserted &= InsertBatch(&record, 1);
        record.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        allInserted &= InsertBatch(&record, 1);
        allInserted &= InsertKeyPress(VK_END, true);
    }
    if (!allInserted) ReportKeyboardInputFailure();
    return complete;
}

void SendUnicodeTextW(const WideString& text) { typeUnits(text, nullptr); }

void SendUnicodeText(const std::string& utf8Text) { SendUnicodeTextW(UTF8ToWide(utf8Text)); }

bool SendUnicodeTextGuarded(const std::string& utf8Text, const TypingGuard& mayGoOn) {
    return typeUnits(UTF8ToWide(utf8Text), &mayGoOn);
}
