// Simulated UTF-8 <-> UTF-16 conversion with flags 0, as Windows does it:
// ill-formed UTF-8 becomes U+FFFD (one per maximal ill-formed subpart), a lone
// surrogate becomes U+FFFD, length -1 means "up to and including the NUL",
// output size 0 asks for the size, and a too small output fails with 0.
#include <cstring>
#include <string>

#include "sim_internal.h"

// Converts between UTF-8 and UTF-16 for the two API functions and supplies the SimUtf8 helper with
// which other simulated functions record their text. Both API functions take the same path: check
// the arguments, settle how many input units to read, convert them into a local string, then
// report its size or copy it out. As the conversion is complete before the output size is
// compared, a buffer that is too small stays untouched.
static constexpr char32_t replacement = 0xFFFD;

// Chooses the shortest form by value and puts six bits into each trailing byte: U+20AC becomes
// 0xE2, 0x82, 0xAC. Surrogates have to be replaced before the call, since the three-byte branch
// would encode them like any other value.
static void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string SimUtf8(std::u16string_view text) {
    std::string narrow;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. For 0xD83D, 0xDE00 this is 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = replacement;
        }
        appendUtf8(narrow, c);
    }
    return narrow;
}

// Length of a NUL-terminated text of units at text, including the NUL; -1 when
// the text lies in a global block and has no NUL before the block's end.
template <typename Unit>
static long long terminatedLength(const Unit* text) {
    SimBlock* block = SimBlockContaining(text);
    if (block == nullptr) {
        // Outside the simulated global blocks no end is known, so the caller's text must have its
        // NUL.
        long long length = 0;
        while (text[length] != 0) ++length;
        return length + 1;
    }
    const auto* end = block->bytes.get() + block->size;
    // Counts whole units from text, which may point into the middle of the block; a leftover byte
    // at the end is not read.
    auto available = (end - reinterpret_cast<const std::uint8_t*>(text)) / static_cast<long long>(sizeof(Unit));
    for (long long i = 0; i < available; ++i) {
        if (text[i] == 0) return i + 1;
    }
    SimError("a text without a terminator read past the end of its global block");
    return -1;
}

// Reads one character and moves at past it; at must be below length on entry. At least one byte is
// consumed even for bad input, which is what lets the caller's loop end.
static char32_t decodeUtf8(const unsigned char* text, std::size_t length, std::size_t& at) {
    unsigned char lead = text[at++];
    if (lead < 0x80) return lead;
    int following;
    // The range allowed for the next byte. It is narrowed only for the byte after certain leads:
    // 0xE0 and 0xF0 to refuse overlong forms, 0xED to refuse surrogates, 0xF4 to stay within
    // U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    char32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return replacement;
    }
    for (int i = 0; i < following; ++i) {
        // The byte that does not fit is left for the next call, which reads it as a lead. So 0xE2,
        // 0x82, 0x41 gives one U+FFFD and then the letter A.
        if (at >= length || text[at] < low || text[at] > high) return replacement;
        value = (value << 6) | (text[at++] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

static bool argumentsValid(const char* function, UINT codePage, DWORD flags, const void* text, int length,
                           const void* output, int outputSize) {
    if (codePage != CP_UTF8 || flags != 0) {
        SimError(std::string(function) + " with a code page or flags that are not simulated");
        return false;
    }
    // These arguments make the call return 0 without a misuse entry, unlike the check above. A
    // length of -1 passes, and so does a null output if its size is 0.
    if (text == nullptr || length == 0 || length < -1 || outputSize < 0 ||
        (output == nullptr && outputSize != 0)) {
        return false;
    }
    return true;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR output, int outputSize) {
    SimRecord("MultiByteToWideChar", std::to_string(codePage) + "," + std::to_string(flags) + "," +
                                         std::to_string(length) + "," + std::to_string(outputSize));
    if (!argumentsValid("MultiByteToWideChar", codePage, flags, text, length, output, outputSize)) return 0;
    // With length -1 the count includes the NUL, so the output is terminated and the returned size
    // covers it. With an explicit length no terminator is added.
    long long count = length == -1 ? terminatedLength(text) : length;
    if (count < 0) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::u16string wide;
    for (std::size_t at = 0; at < static_cast<std::size_t>(count);) {
        char32_t c = decodeUtf8(bytes, static_cast<std::size_t>(count), at);
        if (c >= 0x10000) {
            // The reverse of the joining in SimUtf8: U+1F600 less 0x10000 is 0xF600, whose upper
            // bits give 0xD83D and whose lower ten give 0xDE00.
            wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(c);
        }
    }
    int needed = static_cast<int>(wide.size());
    if (outputSize == 0) return needed;
    if (outputSize < needed) return 0;
    std::memcpy(output, wide.data(), wide.size() * sizeof(char16_t));
    return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR output, int outputSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
    SimRecord("WideCharToMultiByte", std::to_string(codePage) + "," + std::to_string(flags) + "," +
                                         std::to_string(length) + "," + std::to_string(outputSize));
    if (!argumentsValid("WideCharToMultiByte", codePage, flags, text, length, output, outputSize)) return 0;
    if (defaultChar != nullptr || usedDefaultChar != nullptr) return 0;  // not allowed with UTF-8
    long long count = length == -1 ? terminatedLength(text) : length;
    if (count < 0) return 0;
    std::string narrow = SimUtf8(std::u16string_view(text, static_cast<std::size_t>(count)));
    int needed = static_cast<int>(narrow.size());
    // Size 0 is a query and has to be answered before the comparison below, which would turn it
    // into a failure.
    if (outputSize == 0) return needed;
    if (outputSize < needed) return 0;
    std::memcpy(output, narrow.data(), narrow.size());
    return needed;
}
