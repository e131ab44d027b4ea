// Types any text with the virtual keyboard: each batch binds up to spareKeys
// distinct characters to the keymap's spare keys, gives the keyboard that
// keymap and presses the keys. The compositor sends a client the new keymap
// before the keys that follow it, so the client reads every batch with its
// own map. A line break is Shift+Return: chat clients send on Return.
#include "typing.h"

#include <algorithm>

#include "input_report.h"
#include "keymap_text.h"
#include "text_conversion.h"
#include "virtual_keyboard.h"

namespace {
struct Batch {
    std::vector<std::uint32_t> keysyms;
    std::vector<std::uint32_t> strokes;  // spare key indices, or the code of Return/Tab
    std::size_t next = 0;
};
}  // namespace

static constexpr std::uint32_t returnStroke = 0x10000;
static constexpr std::uint32_t tabStroke = 0x10001;

static Batch planBatch(const std::u32string& text, std::size_t position) {
    Batch batch;
    for (; position < text.size(); ++position) {
        const char32_t character = text[position];
        if (IsUntypable(character)) continue;
        if (character == '\n' || character == '\t') {
            batch.strokes.push_back(character == '\n' ? returnStroke : tabStroke);
            continue;
        }
        const std::uint32_t keysym = KeysymOfCharacter(character);
        if (keysym == 0) continue;
        auto found = std::find(batch.keysyms.begin(), batch.keysyms.end(), keysym);
        if (found == batch.keysyms.end()) {
            if (batch.keysyms.size() == spareKeys) break;
            batch.keysyms.push_back(keysym);
            found = batch.keysyms.end() - 1;
        }
        batch.strokes.push_back(static_cast<std::uint32_t>(found - batch.keysyms.begin()));
    }
    batch.next = position;
    return batch;
}

static void pressStroke(std::uint32_t stroke) {
    if (stroke == returnStroke) {
        SendKey(EvdevShift, true, ShiftMask);
        SendKey(EvdevReturn, true, ShiftMask);
        SendKey(EvdevReturn, false, ShiftMask);
        SendKey(EvdevShift, false, 0);
        return;
    }
    const std::uint32_t code = stroke == tabStroke ? EvdevTab : spareKeyCodes[stroke];
    SendKey(code, true, 0);
    SendKey(code, false, 0);
}

bool TypeUnicodeText(const WideString& wide, const TypingGuard* mayGoOn) {
    const std::u32string text = CodePointsOf(wide);
    bool done = true;
    for (std::size_t position = 0; position < text.size();) {
        const Batch batch = planBatch(text, position);
        position = batch.next;
        if (batch.strokes.empty()) continue;
        if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
        if (!UseKeymap(batch.keysyms)) {
            done = false;
            break;
        }
        for (std::uint32_t stroke : batch.strokes) pressStroke(stroke);
        // The text goes in at the caret, so one End per batch keeps it at the end.
        SendKey(EvdevEnd, true, 0);
        SendKey(EvdevEnd, false, 0);
        SyncKeyboard();
    }
    ReportInput(done, nullptr, keyboardFailureLine);
    return done;
}
