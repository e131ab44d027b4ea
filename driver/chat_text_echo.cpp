/*
 * Copies text in one pass, writing control characters as hex escapes and passing other bytes
 * through.
 */
#include "chat_text_echo.h"

static const char hexDigits[] = "0123456789abcdef";

std::string VisibleControlCharacters(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c0OrDel = (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F;
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        // A C2 that ends the text, or precedes a byte outside 80 to 9F, is no control character
        // and is copied.
        if (c0OrDel) {
            shown += "\\x";
            shown += hexDigits[byte >> 4];
            shown += hexDigits[byte & 0xF];
        } else if (c1) {
            const auto code = static_cast<unsigned char>(text[++i]);
            shown += "\\u00";
            shown += hexDigits[code >> 4];
            shown += hexDigits[code & 0xF];
        } else {
            shown += text[i];
        }
    }
    return shown;
}
