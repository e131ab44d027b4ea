#pragma once
// A small JSON reader for sway's GET_TREE answers: the whole document into
// plain values, bounded in depth and in the number of values, and safe
// against any input (a failure says where and why, and keeps nothing).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

struct JsonValue {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;                            // array
    std::vector<JsonMember> members;  // object, in order
    // The member's value; nullptr when there is none or this is no object.
    const JsonValue* member(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// A tree of hundreds of windows has some tens of thousands of values; the
// bound keeps a hostile answer's values to a few tens of MB.
struct JsonLimits {
    std::size_t depth = 128;
    std::size_t values = 1u << 18;
};

struct JsonResult {
    bool ok = false;
    JsonValue value;
    std::size_t errorOffset = 0;
    const char* error = "";
};

JsonResult ReadJson(std::string_view text, JsonLimits limits = JsonLimits());
