/*
 * Checks how GetDPIScale finds the display scale and how dx, dy, lx and ly convert positions.
 * Detection asks the desktop window first, then the screen's device context, then the registry,
 * and falls back to 1.0. The factor is kept in cachedScale, and a later call returns it without
 * asking again. The conversions work from dpi, which their tests set directly, so they run without
 * any detection.
 */
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "desktop_test_support.h"

// One row: the state of each source, the factor expected and the calls made on the way. Lower
// sources often hold a different value, so a wrong order shows as a wrong factor: in WindowAnswers
// the window's 120 gives 1.25, while the screen's and the registry's 144 would give 1.5.
struct ScaleCase {
    const char* name;
    bool user32Loads;
    bool exported;
    UINT windowDpi;
    bool getDcFails;
    int logPixelsX;
    bool keyExists;
    // Raw bytes instead of a DWORD, so that a row can store too few or too many; nullopt means the
    // value is missing though the key may exist.
    std::optional<std::vector<BYTE>> appliedDpi;
    bool queryFails;
    float expected;
    std::vector<std::string> calls;
};

// Lowest byte first, as Windows stores a REG_DWORD: 120 gives 78 00 00 00.
static std::vector<BYTE> dword(DWORD value) {
    return {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
}

static const std::vector<std::string> windowCalls = names(
    {"LoadLibraryW", "GetProcAddress", "GetDesktopWindow", "GetDpiForWindow", "FreeLibrary"});
// Even without the export the list ends in FreeLibrary, because the module was loaded all the
// same.
static const std::vector<std::string> noExportCalls = names({"LoadLibraryW", "GetProcAddress", "FreeLibrary"});
static const std::vector<std::string> screenCalls = names({"GetDC", "GetDeviceCaps", "ReleaseDC"});
static const std::vector<std::string> registryCalls = names({"RegOpenKeyExW", "RegQueryValueExW", "RegCloseKey"});

static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Failures name the case instead of dumping its bytes.
static void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ScaleSources : public DesktopTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleSources, FirstSourceThatAnswersDecidesAndIsCached) {
    const ScaleCase& c = GetParam();
    Sim().user32Loads = c.user32Loads;
    Sim().getDpiForWindowExported = c.exported;
    Sim().getDpiForWindowValue = c.windowDpi;
    if (c.getDcFails) Sim().failing.insert("GetDC");
    Sim().logPixelsX = c.logPixelsX;
    Sim().displayKeyExists = c.keyExists;
    Sim().appliedDpi = c.appliedDpi;
    if (c.queryFails) Sim().failing.insert("RegQueryValueExW");

    // Exact comparison of floats works here because the expected factors have exact binary forms,
    // such as 120 / 96 = 1.25 and 168 / 96 = 1.75.
    EXPECT_EQ(GetDPIScale(), c.expected);
    EXPECT_EQ(SimCallNames(), c.calls);
    EXPECT_EQ(cachedScale, c.expected);
    EXPECT_EQ(SimLeakReport(), "");

    Sim().calls.clear();
    EXPECT_EQ(GetDPIScale(), c.expected);
    EXPECT_TRUE(Sim().calls.empty()) << "the cached factor needs no platform call";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScaleSources,
    ::testing::Values(
        ScaleCase{"WindowAnswers", true, true, 120, false, 144, true, dword(144), false, 1.25f, windowCalls},
        ScaleCase{"WindowAnswers192", true, true, 192, false, 96, false, std::nullopt, false, 2.0f, windowCalls},
        ScaleCase{"ExportMissingScreenAnswers", true, false, 0, false, 144, true, dword(120), false, 1.5f,
                  join({noExportCalls, screenCalls})},
        ScaleCase{"WindowSaysZeroScreenAnswers", true, true, 0, false, 144, true, dword(120), false, 1.5f,
                  join({windowCalls, screenCalls})},
        ScaleCase{"NoModuleScreenAnswers", false, true, 120, false, 168, false, std::nullopt, false, 1.75f,
                  join({names({"LoadLibraryW"}), screenCalls})},
        ScaleCase{"Screen96RegistryAnswers120", true, false, 0, false, 96, true, dword(120), false, 1.25f,
                  join({noExportCalls, screenCalls, registryCalls})},
        ScaleCase{"Screen96Registry96", true, false, 0, false, 96, true, dword(96), false, 1.0f,
                  join({noExportCalls, screenCalls, registryCalls})},
        ScaleCase{"ScreenBelow96RegistryAnswers", true, false, 0, false, 72, true, dword(144), false, 1.5f,
                  join({noExportCalls, screenCalls, registryCalls})},
        ScaleCase{"NoScreenContextRegistryAnswers", true, false, 0, true, 144, true, dword(120), false, 1.25f,
                  join({noExportCalls, names({"GetDC"}), registryCalls})},
        ScaleCase{"KeyMissing", true, false, 0, false, 96, false, dword(120), false, 1.0f,
                  join({noExportCalls, screenCalls, names({"RegOpenKeyExW"})})},
        ScaleCase{"ValueMissing", true, false, 0, false, 96, true, std::nullopt, false, 1.0f,
                  join({noExportCalls, screenCalls, registryCalls})},
        ScaleCase{"ValueLongerThan4Bytes", true, false, 0, false, 96, true,
                  std::vector<BYTE>{120, 0, 0, 0, 0, 0, 0, 0}, false, 1.0f,
                  join({noExportCalls, screenCalls, registryCalls})},
        ScaleCase{"ValueShorterThan4BytesFillsAClearedBuffer", true, false, 0, false, 96, true,
                  std::vector<BYTE>{144, 0}, false, 1.5f, join({noExportCalls, screenCalls, registryCalls})},
        ScaleCase{"ValueReadFails", true, false, 0, false, 96, true, dword(120), true, 1.0f,
                  join({noExportCalls, screenCalls, registryCalls})},
        // A stored 0 would collapse every position to 0: it counts as a failed read.
        ScaleCase{"ValueZeroCountsAsFailedRead", true, false, 0, false, 96, true, dword(0), false, 1.0f,
                  join({noExportCalls, screenCalls, registryCalls})}),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// Most handles are compared between calls rather than with fixed numbers: the module, the device
// context and the registry key that were obtained must be the very ones used and released.
TEST_F(DesktopTest, ScaleSourcesAreAskedWithTheirExactArguments) {
    Sim().getDpiForWindowExported = true;
    Sim().displayKeyExists = true;
    Sim().appliedDpi = dword(120);
    GetDPIScale();
    const auto& calls = Sim().calls;
    // All three sources are asked: 5 window calls, 3 for the screen and 3 for the registry. The
    // assertion guards the indexing below.
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_EQ(calls[0].arguments, "user32.dll");
    EXPECT_EQ(calls[1].arguments, calls[4].arguments + ",GetDpiForWindow");
    EXPECT_EQ(calls[3].arguments, "65552") << "the desktop window's handle";
    EXPECT_EQ(calls[5].arguments, "0");
    // ReleaseDC's arguments are the window 0 and the context, so dropping the first two characters
    // leaves the context. 88 is LOGPIXELSX.
    EXPECT_EQ(calls[6].arguments, calls[7].arguments.substr(2) + ",88");
    EXPECT_EQ(calls[7].arguments.substr(0, 2), "0,");
    // 2147483649 is 0x80000001, HKEY_CURRENT_USER, and 131097 is 0x20019, KEY_READ.
    EXPECT_EQ(calls[8].arguments, "2147483649,Control Panel\\Desktop\\WindowMetrics,0,131097");
    EXPECT_EQ(calls[9].arguments.substr(calls[9].arguments.find(',')), ",AppliedDPI,4");
    // The part before the first comma is the key's handle, which must be the one closed.
    EXPECT_EQ(calls[10].arguments, calls[9].arguments.substr(0, calls[9].arguments.find(',')));
}

TEST_F(DesktopTest, ZeroCacheDetectsAgain) {
    Sim().logPixelsX = 120;
    EXPECT_EQ(GetDPIScale(), 1.25f);
    Sim().logPixelsX = 144;
    // Negative zero equals 0 but has other bits, so both forms must count as unset. The screen's
    // new 144 tells a fresh detection, 1.5, from the old 1.25.
    for (float unset : {0.0f, -0.0f}) {
        cachedScale = unset;
        Sim().calls.clear();
        EXPECT_EQ(GetDPIScale(), 1.5f);
        EXPECT_FALSE(Sim().calls.empty());
    }
}

struct ConversionCase {
    float scale;
    int value;
    int scaledUp;    // dx, dy
    int scaledDown;  // lx, ly
};

class Conversions : public DesktopTest, public ::testing::WithParamInterface<ConversionCase> {};

// Scaling up truncates toward zero: 333 * 1.25 = 416.25 gives 416, and -333 gives -416. Scaling
// down must find the position that scales up to the value, if there is one: 416 / 1.25 = 332.8,
// yet the answer is 333. With none, the quotient is truncated, as in 333 / 2 = 166.5, which gives
// 166.
TEST_P(Conversions, ScaleUpTruncatesAndScaleDownInvertsIt) {
    const ConversionCase& c = GetParam();
    dpi = c.scale;
    EXPECT_EQ(dx(c.value), c.scaledUp);
    EXPECT_EQ(dy(c.value), c.scaledUp);
    EXPECT_EQ(lx(c.value), c.scaledDown);
    EXPECT_EQ(ly(c.value), c.scaledDown);
    EXPECT_TRUE(Sim().calls.empty());
}

// INT_MAX becomes 2147483648 as a float, which is why half of it is 1073741824 here and why even a
// factor of 1 needs the clamp.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversions,
    ::testing::Values(ConversionCase{1.0f, 333, 333, 333}, ConversionCase{1.0f, -7, -7, -7},
                      ConversionCase{1.0f, 0, 0, 0}, ConversionCase{1.25f, 333, 416, 267},
                      // 416 is dx(333): back to 333, where truncation alone gave 332.
                      ConversionCase{1.25f, 416, 520, 333}, ConversionCase{1.25f, -333, -416, -267},
                      ConversionCase{1.25f, -416, -520, -333},
                      // 419 is no scaled position at all (418 and 420 are): the quotient truncated.
                      ConversionCase{1.25f, 419, 523, 335}, ConversionCase{1.5f, 333, 499, 222},
                      ConversionCase{1.5f, -333, -499, -222}, ConversionCase{1.5f, -499, -748, -333},
                      ConversionCase{2.0f, 333, 666, 166}, ConversionCase{2.0f, -333, -666, -166},
                      // Results beyond int's range clamp to it.
                      ConversionCase{1.0f, INT_MAX, INT_MAX, INT_MAX}, ConversionCase{1.0f, INT_MIN, INT_MIN, INT_MIN},
                      ConversionCase{2.0f, INT_MAX, INT_MAX, 1073741824},
                      ConversionCase{2.0f, INT_MIN, INT_MIN, -1073741824},
                      ConversionCase{0.5f, INT_MAX, 1073741824, INT_MAX},
                      ConversionCase{0.5f, INT_MIN, -1073741824, INT_MIN},
                      // A zero factor (never detected, but the variable is public).
                      ConversionCase{0.0f, 5, 0, INT_MAX}, ConversionCase{0.0f, -5, 0, INT_MIN},
                      ConversionCase{0.0f, 0, 0, 0}));

// A position read (dx) and placed again (lx) lands where it was, at every
// scale Windows offers up to 300% (a click one pixel off may land in a
// RichEdit's selection bar, whose triple click selects everything).
TEST_F(DesktopTest, CursorPositionsSurviveTheRoundTripAtEveryOfferedScale) {
    // Steps of 24 dpi are steps of 25%, from 100% to 300%, and each quotient is exact as a float.
    for (int logPixels = 96; logPixels <= 288; logPixels += 24) {
        dpi = static_cast<float>(logPixels) / 96.0f;
        // Five misses end the inner loop for one scale, so a broken conversion does not report up
        // to 80001 positions; the next scale is still tried.
        int misses = 0;
        for (int position = -40000; position <= 40000 && misses < 5; ++position) {
            if (lx(dx(position)) != position || ly(dy(position)) != position) {
                ADD_FAILURE() << "at " << logPixels << " dpi: " << position << " -> " << dx(position) << " -> "
                              << lx(dx(position));
                ++misses;
            }
        }
    }
}
