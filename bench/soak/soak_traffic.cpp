/*
 * Draws the random chat messages that the soak shows as bubbles, and turns the responder's UTF-8
 * lines back into UTF-16 so that a bubble can repeat them. Each random choice comes from the
 * caller's Random, and randomMessage builds its set, remove and lookup commands from the key and
 * value helpers.
 */
#include "soak_traffic.h"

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
    // With k0 to k39 and the nine special keys, at most 49 distinct keys are drawn, however many
    // passes run.
    return u"k" + number(r.below(40));
}

static std::u16string randomValue(Random& r) {
    // "/echo" makes replies that look like commands when they show as a bubble.
    static const std::u16string pieces[] = {u"pong",         u"值", u"a&b",          u" spaced ", u"😀",
                                            u"\"quoted\"", u"",   u"multi\nline", u"/echo"};
    // The number keeps the value from being empty when both pieces are.
    return r.pick(pieces) + r.pick(pieces) + number(r.below(1000));
}

std::u16string randomMessage(Random& r) {
    static const std::u16string nonCommands[] = {u"hello", u" /help", u"\uFF0Fhelp", u"", u"顶替x", u"plain text"};
    static const std::u16string refused[] = {u"/setPassphrase a&", u"/setPassphrase no ampersand here",
                                             u"/xsetPassphrase&y_long_enough", u"/rmPassphrase ",
                                             u"/rmPassphrase", u"/help ", u"/"};
    // One roll is tested against rising bounds, so each share is the gap between neighbours: set
    // commands take 19 to 44, 26 in 100.
    const std::uint64_t roll = r.below(100);
    if (roll < 10) return r.pick(nonCommands);
    if (roll < 15) return u"/help";
    if (roll < 19) return u"/passphraseList";
    if (roll < 45) return u"/setPassphrase " + randomKey(r) + u"&" + randomValue(r);
    if (roll < 52) return r.pick(refused);
    if (roll < 67) return u"/rmPassphrase " + randomKey(r);
    return u"/" + randomKey(r);
}

// A chat line as the client shows it: well-formed UTF-8 back to UTF-16.
std::u16string utf16(const std::string& text) {
    std::u16string wide;
    for (std::size_t i = 0; i < text.size();) {
        // Unsigned, since a negative char would pass the ASCII test below.
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
        // 4.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // U+1F600 leaves 0xF600 after the subtraction and becomes the pair D83D DE00.
        if (c >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(c);
        }
    }
    return wide;
}
