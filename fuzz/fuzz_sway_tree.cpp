// Reads any bytes as a GET_TREE answer and looks windows up in it: the reader
// and the lookups must end, within their bounds, on every input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "desktop/wayland/json_reader.h"
#include "desktop/wayland/sway_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const JsonResult read = ReadJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.ok) {
        if (read.value.kind != JsonValue::Kind::null || read.errorOffset > size) __builtin_trap();
        return 0;
    }
    SwayWindowAt(read.value, 10, 10);
    SwayFocusedWindow(read.value);
    return 0;
}
