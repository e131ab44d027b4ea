// UTF-8, UTF-16 and Latin-1 conversions. Malformed UTF-8 becomes U+FFFD, one
// for each maximal ill-formed part, as the Windows conversion does.
#include "text_conversion.h"

#include "desktop/input.h"
#include "desktop/trailing_line_breaks.h"

static constexpr char32_t replacementCharacter = 0xFFFD;

// The number of bytes a sequence starting with lead has, and the range of its
// second byte; 0 for a byte that cannot start one.
static int sequenceLength(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        return 4;
    }
    return 0;
}

// The next character of utf8 from position, which moves past it.
static char32_t decodeUtf8(std::string_view utf8, std::size_t& position) {
    auto lead = static_cast<unsigned char>(utf8[position]);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    unsigned char low = 0;
    unsigned char high = 0;
    int length = sequenceLength(lead, low, high);
    if (length == 0) {
        ++position;
        return replacementCharacter;
    }
    char32_t codePoint = lead & (0x7F >> length);
    std::size_t next = position + 1;
    for (int i = 1; i < length; ++i, ++next) {
        if (next >= utf8.size()) break;
        auto byte = static_cast<unsigned char>(utf8[next]);
        if (byte < low || byte > high) break;
        codePoint = (codePoint << 6) | (byte & 0x3F);
        low = 0x80;
        high = 0xBF;
        if (i == length - 1) {
            position = next + 1;
            return codePoint;
        }
    }
    position = next;
    return replacementCharacter;
}

static void appendUtf16(WideString& wide, char32_t codePoint) {
    if (codePoint < 0x10000) {
        wide.push_back(static_cast<WideChar>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    wide.push_back(static_cast<WideChar>(0xD800 + (codePoint >> 10)));
    wide.push_back(static_cast<WideChar>(0xDC00 + (codePoint & 0x3FF)));
}

static void appendUtf8(std::string& utf8, char32_t codePoint) {
    if (codePoint < 0x80) {
        utf8.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

WideString UTF8ToWide(const std::string& utf8Str) {
    WideString wide;
    wide.reserve(utf8Str.size());
    for (std::size_t position = 0; position < utf8Str.size();) appendUtf16(wide, decodeUtf8(utf8Str, position));
    return wide;
}

std::u32string CodePointsOf(const WideString& text) {
    std::u32string codePoints;
    codePoints.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            codePoints.push_back(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (high || low) {
            codePoints.push_back(replacementCharacter);
        } else {
            codePoints.push_back(unit);
        }
    }
    return codePoints;
}

std::string WideToUtf8UpToNul(const WideString& text) {
    WideString::size_type end = text.find(WideChar(0));
    std::string utf8;
    utf8.reserve(text.size());
    for (char32_t codePoint : CodePointsOf(text.substr(0, end))) appendUtf8(utf8, codePoint);
    return utf8;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (char byte : latin1) appendUtf8(utf8, static_cast<unsigned char>(byte));
    return utf8;
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t position = 0; position < utf8.size();) {
        char32_t codePoint = decodeUtf8(utf8, position);
        latin1.push_back(codePoint <= 0xFF ? static_cast<char>(codePoint) : '?');
    }
    return latin1;
}

bool IsUntypable(char32_t character) {
    if (character == '\n' || character == '\t') return false;
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

std::string PastableText(const WideString& text) {
    WideString kept;
    kept.reserve(text.size());
    for (WideChar unit : text) {
        if (!IsUntypable(unit)) kept.push_back(unit);
    }
    return WideToUtf8UpToNul(kept);
}

std::string CopiedMessageOf(std::string text) {
    const std::string::size_type nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    removeTrailingLineBreaks(text);
    return text;
}
