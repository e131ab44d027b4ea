/*
 * Parses a whole JSON text in one forward pass of recursive descent. ReadJson runs a Reader, whose
 * document reads one value and allows nothing but space after it; value picks the reader by the
 * first character, and object and array call value again one level deeper. They all advance the
 * shared position at_, and the first failure returns false up through the whole chain, leaving at_
 * where reading stopped.
 */
#include "json_reader.h"

#include <cmath>
#include <cstdlib>

// With duplicate names the first one wins. The pointer leads into this value's own members, so it
// lasts only as long as they stay unchanged.
const JsonValue* JsonValue::member(std::string_view name) const {
    if (kind != Kind::object) return nullptr;
    for (const JsonMember& each : members) {
        if (each.name == name) return &each.value;
    }
    return nullptr;
}

namespace {
class Reader {
public:
    Reader(std::string_view text, JsonLimits limits) : text_(text), limits_(limits) {}

    bool document(JsonValue& out) {
        if (!value(out, 0)) return false;
        skipSpace();
        return at_ == text_.size() || fail("text after the value");
    }
    std::size_t at() const { return at_; }
    const char* error() const { return error_; }

private:
    // Keeps the first reason. The messages are string literals, so the pointer in the result
    // outlives the Reader.
    bool fail(const char* why) {
        if (error_[0] == '\0') error_ = why;
        return false;
    }
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    // Checks just the word's own length: truex passes here and fails at the x, where the caller
    // expects a separator or the end.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return fail("unknown word");
        at_ += word.size();
        return true;
    }

    // Both limits are checked before anything is read, which bounds the recursion and so the
    // stack. With a depth limit of 1, [1] passes, while the inner 1 of [[1]] is at depth 2 and
    // fails. Containers count as values too; member names do not.
    bool value(JsonValue& out, std::size_t depth) {
        if (depth > limits_.depth) return fail("nested too deeply");
        if (++count_ > limits_.values) return fail("too many values");
        skipSpace();
        if (at_ >= text_.size()) return fail("value missing");
        switch (text_[at_]) {
            case '{': return object(out, depth);
            case '[': return array(out, depth);
            case '"': out.kind = JsonValue::Kind::string; return string(out.text);
            case 't': out.kind = JsonValue::Kind::boolean; out.boolean = true; return literal("true");
            case 'f': out.kind = JsonValue::Kind::boolean; return literal("false");
            case 'n': return literal("null");
            default: return number(out);
        }
    }

    bool object(JsonValue& out, std::size_t depth) {
        out.kind = JsonValue::Kind::object;
        ++at_;
        skipSpace();
        if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
        for (;;) {
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != '"') return fail("member name missing");
            std::string name;
            if (!string(name)) return false;
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != ':') return fail("':' missing");
            ++at_;
            // The member is stored first and filled in place; deeper calls grow only its own
            // vectors, so the reference stays valid.
            out.members.push_back(JsonMember{std::move(name), JsonValue()});
            if (!value(out.members.back().value, depth + 1)) return false;
            skipSpace();
            // After a comma the loop demands another name, so {"a":1,} fails.
            if (at_ < text_.size() && text_[at_] == ',') { ++at_; continue; }
            if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
            return fail("',' or '}' missing");
        }
    }

    bool array(JsonValue& out, std::size_t depth) {
        out.kind = JsonValue::Kind::array;
        ++at_;
        skipSpace();
        if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
        for (;;) {
            // An empty array has returned above, so a value must follow: [1,] tries the ] as a
            // number and fails.
            out.items.emplace_back();
            if (!value(out.items.back(), depth + 1)) return false;
            skipSpace();
            if (at_ < text_.size() && text_[at_] == ',') { ++at_; continue; }
            if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
            return fail("',' or ']' missing");
        }
    }

    // Reads four hex digits, the high one first: 0041 gives 0x41. When a digit is bad, at_ has
    // already moved past it.
    bool hex4(unsigned& code) {
        if (at_ + 4 > text_.size()) return fail("escape cut short");
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
            else return fail("bad \\u escape");
        }
        return true;
    }

    // Each limit is the first code too big for one, two or three bytes; 0x1F600 takes four: F0 9F
    // 98 80.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool escape(std::string& out) {
        if (at_ >= text_.size()) return fail("string cut short");
        const char c = text_[at_++];
        switch (c) {
            case '"': case '\\': case '/': out += c; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return fail("bad escape");
        }
        unsigned code = 0;
        if (!hex4(code)) return false;
        // A code beyond 0xFFFF comes as two escapes, high half first: D83D and DE00 give 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        if (code >= 0xD800 && code < 0xDC00 && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            unsigned low = 0;
            if (!hex4(low)) return false;
            code = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;  // a lone surrogate
        }
        appendUtf8(out, code);
        return true;
    }

    bool string(std::string& out) {
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) return fail("string cut short");
            const char c = text_[at_++];
            if (c == '"') return true;
            // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be
            // negative and count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') { out += c; continue; }
            if (!escape(out)) return false;
        }
    }

    bool number(JsonValue& out) {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        std::size_t digits = 0;
        // Only gathers characters a number may contain; strtod judges their order. 1-2 is gathered
        // whole, strtod stops at the minus, and the end check refuses it.
        while (at_ < text_.size() && ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.' ||
                                      text_[at_] == 'e' || text_[at_] == 'E' || text_[at_] == '+' || text_[at_] == '-')) {
            ++at_;
            ++digits;
        }
        if (digits == 0 || digits > 64) return fail("bad number");
        // strtod needs a terminating zero, which a string_view does not promise.
        const std::string copy(text_.substr(start, at_ - start));
        char* end = nullptr;
        out.number = std::strtod(copy.c_str(), &end);
        // 1e999 overflows to infinity and is refused here.
        if (end != copy.c_str() + copy.size() || !std::isfinite(out.number)) return fail("bad number");
        out.kind = JsonValue::Kind::number;
        return true;
    }

    std::string_view text_;
    JsonLimits limits_;
    std::size_t at_ = 0;
    std::size_t count_ = 0;
    const char* error_ = "";
};
}  // namespace

JsonResult ReadJson(std::string_view text, JsonLimits limits) {
    JsonResult result;
    Reader reader(text, limits);
    result.ok = reader.document(result.value);
    if (!result.ok) {
        result.value = JsonValue();
        result.errorOffset = reader.at();
        result.error = reader.error();
    }
    return result;
}
