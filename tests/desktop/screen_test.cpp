/*
 * Checks that GetPixelColorHex reads one pixel through the screen's device context, releases the
 * context and returns the colour as text, or an error word.
 */
#include "desktop_test_support.h"

TEST_F(DesktopTest, PixelColourTextIsRedGreenBlueInUpperCaseHex) {
    struct Case {
        COLORREF value;
        const char* text;
    };
    // A COLORREF holds red in its lowest byte, so the text reverses the order: 0x0005B00A has red
    // 0A, green B0 and blue 05.
    const Case cases[] = {
        {0x00000000, "#000000"}, {0x00FFFFFF, "#FFFFFF"}, {0x000000FF, "#FF0000"},
        {0x00FF0000, "#0000FF"}, {0x0005B00A, "#0AB005"}, {0x00EFCDAB, "#ABCDEF"},
        {0x12345678, "#785634"},  // the top byte takes no part
        {0xFEFFFFFF, "#FFFFFF"},  // nearly CLR_INVALID, still a colour
    };
    for (const Case& c : cases) {
        SimReset();
        Sim().pixels[{-5, 7}] = c.value;
        EXPECT_EQ(GetPixelColorHex(-5, 7), c.text);
        ASSERT_EQ(SimCallNames(), names({"GetDC", "GetPixel", "ReleaseDC"}));
        // The context's handle stands before the first comma; GetPixel and ReleaseDC must be given
        // the same one.
        const std::string dc = Sim().calls[1].arguments.substr(0, Sim().calls[1].arguments.find(','));
        EXPECT_EQ(Sim().calls[0].arguments, "0");
        EXPECT_EQ(Sim().calls[1].arguments, dc + ",-5,7") << "coordinates go to GetPixel unchanged";
        EXPECT_EQ(Sim().calls[2].arguments, "0," + dc);
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(DesktopTest, PixelErrorTexts) {
    Sim().failing.insert("GetDC");
    EXPECT_EQ(GetPixelColorHex(1, 1), "#ERROR");
    EXPECT_EQ(SimCallNames(), names({"GetDC"})) << "nothing to release";

    SimReset();
    // GetPixel answers CLR_INVALID for a point it cannot read. The context was obtained all the
    // same, so ReleaseDC must still follow.
    Sim().otherPixels = CLR_INVALID;
    EXPECT_EQ(GetPixelColorHex(99999, 99999), "#INVALID");
    EXPECT_EQ(SimCallNames(), names({"GetDC", "GetPixel", "ReleaseDC"}));
}
