// The GET_TREE reader on bad input, and the window lookups on trees as sway
// gives them.
#include <gtest/gtest.h>

#include "json_reader.h"
#include "sway_tree.h"

// Each case pins the exact message. "[1,]" and the NUL byte give "bad number", since neither ] nor
// NUL starts a value of another kind. The NUL case passes its length, 7, because the string would
// otherwise end at the NUL. The 200 open brackets hit the depth limit before the missing closing
// ones are noticed.
TEST(JsonReaderTest, BadInputGivesAClearFailureAndNoValue) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"", "value missing"},
        {"{", "member name missing"},
        {"{\"a\":1,}", "member name missing"},
        {"{\"a\" 1}", "':' missing"},
        {"{\"a\":1 \"b\":2}", "',' or '}' missing"},
        {"[1,2", "',' or ']' missing"},
        {"[1,]", "bad number"},
        {"\"abc", "string cut short"},
        {"\"a\\q\"", "bad escape"},
        {"\"\\u12G4\"", "bad \\u escape"},
        {"\"\\u12", "escape cut short"},
        {std::string("\"a\nb\""), "control character in a string"},
        {"tru", "unknown word"},
        {"nul", "unknown word"},
        {"-", "bad number"},
        {"1e999", "bad number"},
        {"1.2.3", "bad number"},
        {"{} {}", "text after the value"},
        {std::string(200, '['), "nested too deeply"},
        {std::string("{\"a\":\0}", 7), "bad number"},
    };
    for (const auto& c : cases) {
        const JsonResult read = ReadJson(c.text);
        EXPECT_FALSE(read.ok) << c.text;
        EXPECT_STREQ(read.error, c.error) << c.text;
        EXPECT_EQ(read.value.kind, JsonValue::Kind::null) << c.text;
        // Equality is allowed: input cut short can fail at its very end.
        EXPECT_LE(read.errorOffset, c.text.size()) << c.text;
    }
    JsonLimits few;
    // Three numbers and the array around them are more than this allows.
    few.values = 3;
    EXPECT_STREQ(ReadJson("[1,2,3]", few).error, "too many values");
}

TEST(JsonReaderTest, ReadsWhatSwaySends) {
    // The escapes d83d and de00 are a surrogate pair and join into one emoji. The lone d800
    // becomes U+FFFD, EF BF BD in UTF-8, and the x after it survives. The space before the value
    // and the line break after it are accepted.
    const JsonResult read = ReadJson(
        " {\"id\": 4, \"name\": \"\\u4f60\\u597d \\ud83d\\ude00 \\ud800x\", \"rect\": {\"x\": -5.5e1},"
        " \"focused\": false, \"app_id\": null, \"nodes\": [true, [], {}]}\n");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.member("id")->number, 4);
    EXPECT_EQ(read.value.member("name")->text, "你好 😀 \xEF\xBF\xBDx");
    EXPECT_EQ(read.value.member("rect")->member("x")->number, -55);
    // A member that is present but null is a value of kind null; an absent one gives a null
    // pointer, as the last check shows.
    EXPECT_EQ(read.value.member("app_id")->kind, JsonValue::Kind::null);
    EXPECT_EQ(read.value.member("nodes")->items.size(), 3u);
    EXPECT_EQ(read.value.member("missing"), nullptr);
}

// A root with one output whose workspace holds two tiled windows side by
// side (the right one focused), a floating one over both, a fullscreen one
// on a hidden workspace and a tabbed window that is not visible.
static const char* const tree = R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","nodes":[
 {"id":3,"type":"workspace","nodes":[
  {"id":10,"type":"con","pid":100,"app_id":"left","visible":true,"focused":false,
   "rect":{"x":0,"y":0,"width":640,"height":800},"nodes":[],"floating_nodes":[]},
  {"id":11,"type":"con","nodes":[
    {"id":12,"type":"con","pid":101,"app_id":"right","visible":true,"focused":true,
     "rect":{"x":640,"y":0,"width":640,"height":800},"nodes":[]},
    {"id":13,"type":"con","pid":102,"app_id":"tab","visible":false,"focused":false,
     "rect":{"x":640,"y":0,"width":640,"height":800},"nodes":[]}]}],
  "floating_nodes":[
  {"id":14,"type":"floating_con","pid":103,"app_id":null,"shell":"xwayland","visible":true,
   "rect":{"x":500,"y":300,"width":200,"height":100},"nodes":[]}]},
 {"id":4,"type":"workspace","nodes":[
  {"id":15,"type":"con","pid":104,"visible":false,"fullscreen_mode":1,
   "rect":{"x":0,"y":0,"width":1280,"height":800},"nodes":[]}]}]}]})";

TEST(SwayTreeTest, TheWindowAtAPointAndTheFocusedOne) {
    const JsonResult read = ReadJson(tree);
    ASSERT_TRUE(read.ok) << read.error;
    // The node id sits in the upper 32 bits and the process id in the lower: id 10 and pid 100
    // give 0xA00000064.
    auto identity = [](std::uint64_t id, std::uint64_t pid) { return id << 32 | pid; };
    EXPECT_EQ(SwayWindowAt(read.value, 10, 10), identity(10, 100));
    // Node 13 has the same rectangle and node 15 covers the whole output, but neither is visible,
    // so node 12 answers.
    EXPECT_EQ(SwayWindowAt(read.value, 900, 10), identity(12, 101));
    EXPECT_EQ(SwayWindowAt(read.value, 600, 350), identity(14, 103));  // floating over tiled
    // The floating window starts at 500,300 and is 200 by 100, so 699,399 is its last point; 500 +
    // 200 = 700 is already outside.
    EXPECT_EQ(SwayWindowAt(read.value, 699, 399), identity(14, 103));
    EXPECT_EQ(SwayWindowAt(read.value, 700, 400), identity(12, 101));  // just outside it
    // The tiled windows end at 640 + 640 = 1280. The result 0 stands for no window.
    EXPECT_EQ(SwayWindowAt(read.value, 1280, 10), 0u);
    EXPECT_EQ(SwayWindowAt(read.value, -1, 10), 0u);
    EXPECT_EQ(SwayFocusedWindow(read.value), identity(12, 101));
    // The same node id with another process is another window.
    EXPECT_NE(identity(12, 101), identity(12, 999));
}

TEST(SwayTreeTest, TreesWithoutWindowsOrOfTheWrongShape) {
    // All valid JSON, but with members missing or of the wrong type, such as a rect whose x is a
    // string. The lookups need only return; their results are not checked.
    for (const char* text : {"{}", "[]", "{\"nodes\": 5}", "{\"type\":\"con\",\"pid\":1}",
                             "{\"nodes\":[{\"type\":\"con\",\"pid\":7,\"visible\":true,\"focused\":true,"
                             "\"rect\":{\"x\":\"a\"}}]}"}) {
        const JsonResult read = ReadJson(text);
        ASSERT_TRUE(read.ok) << text;
        SwayWindowAt(read.value, 0, 0);
        SwayFocusedWindow(read.value);
    }
    // Focus on an empty workspace is not focus on a window.
    const JsonResult focusedEmpty = ReadJson(R"({"nodes":[{"type":"workspace","focused":true,"nodes":[]}]})");
    EXPECT_EQ(SwayFocusedWindow(focusedEmpty.value), 0u);
}
