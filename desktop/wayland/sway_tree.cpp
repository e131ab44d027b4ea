#include "sway_tree.h"

#include <string_view>
#include <vector>

#include "desktop/int_range.h"

namespace {
struct View {
    const JsonValue* node;
    bool floating;
    bool fullscreen;
};
}  // namespace

static double numberOf(const JsonValue& node, std::string_view name) {
    const JsonValue* value = node.member(name);
    return value != nullptr && value->kind == JsonValue::Kind::number ? value->number : 0;
}

static bool isTrue(const JsonValue& node, std::string_view name) {
    const JsonValue* value = node.member(name);
    return value != nullptr && value->kind == JsonValue::Kind::boolean && value->boolean;
}

static const JsonValue* childrenOf(const JsonValue& node, std::string_view name) {
    const JsonValue* list = node.member(name);
    return list != nullptr && list->kind == JsonValue::Kind::array ? list : nullptr;
}

// A window: a container without children that belongs to a process.
static bool isView(const JsonValue& node) {
    const JsonValue* type = node.member("type");
    if (type == nullptr || type->kind != JsonValue::Kind::string) return false;
    if (type->text != "con" && type->text != "floating_con") return false;
    const JsonValue* nodes = childrenOf(node, "nodes");
    const JsonValue* floating = childrenOf(node, "floating_nodes");
    return (nodes == nullptr || nodes->items.empty()) && (floating == nullptr || floating->items.empty()) &&
           node.member("pid") != nullptr;
}

// The tree is bounded in depth by the reader; so is this walk.
static void collect(const JsonValue& node, bool floating, std::vector<View>& views) {
    if (node.kind != JsonValue::Kind::object) return;
    if (isView(node)) {
        views.push_back(View{&node, floating, numberOf(node, "fullscreen_mode") != 0});
        return;
    }
    if (const JsonValue* nodes = childrenOf(node, "nodes")) {
        for (const JsonValue& child : nodes->items) collect(child, floating, views);
    }
    if (const JsonValue* nodes = childrenOf(node, "floating_nodes")) {
        for (const JsonValue& child : nodes->items) collect(child, true, views);
    }
}

static SwayWindow identityOf(const JsonValue& node) {
    const auto id = static_cast<std::uint64_t>(static_cast<std::uint32_t>(clampTruncateToInt(numberOf(node, "id"))));
    const auto pid = static_cast<std::uint64_t>(static_cast<std::uint32_t>(clampTruncateToInt(numberOf(node, "pid"))));
    const SwayWindow identity = (id << 32) | pid;
    return identity != 0 ? identity : 1;
}

static bool contains(const JsonValue& node, int x, int y) {
    const JsonValue* rect = node.member("rect");
    if (rect == nullptr) return false;
    const double left = numberOf(*rect, "x");
    const double top = numberOf(*rect, "y");
    return x >= left && y >= top && x < left + numberOf(*rect, "width") && y < top + numberOf(*rect, "height");
}

SwayWindow SwayWindowAt(const JsonValue& tree, int x, int y) {
    std::vector<View> views;
    collect(tree, false, views);
    auto first = [&](auto wanted) -> SwayWindow {
        for (auto view = views.rbegin(); view != views.rend(); ++view) {
            if (wanted(*view) && isTrue(*view->node, "visible") && contains(*view->node, x, y)) {
                return identityOf(*view->node);
            }
        }
        return 0;
    };
    if (SwayWindow found = first([](const View& v) { return v.fullscreen; })) return found;
    if (SwayWindow found = first([](const View& v) { return v.floating; })) return found;
    return first([](const View& v) { return !v.floating; });
}

SwayWindow SwayFocusedWindow(const JsonValue& tree) {
    std::vector<View> views;
    collect(tree, false, views);
    for (const View& view : views) {
        if (isTrue(*view.node, "focused")) return identityOf(*view.node);
    }
    return 0;
}
